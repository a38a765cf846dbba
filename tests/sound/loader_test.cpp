// The loader on the embedded song and on small fixtures: pattern copies, sample placement in card
// DRAM, the loop flag, and what happens when DOS runs out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sound_rig.h"

namespace {

using sound_test::FixtureModule;
using sound_test::SoundRig;

// Loading goes through the sound service, and the port writes it makes are the evidence: they are
// replayed into a model of card DRAM and compared with the embedded sample bytes. A sample begins
// at the next multiple of 16 beyond the end of the one before, even when that end is itself a
// multiple: 2738 leads to 2752, and 7456 leads to 7472, not 7456.
TEST(Loader, EmbeddedSongPlacesItsEightSamplesAndCopiesThirteenPatterns) {
  SoundRig rig;
  // Load installs the sound system first on a fresh rig, so this trace holds the initialisation as
  // well as the upload.
  std::vector<sound_test::Access> trace = rig.Trace([&] { rig.Load(); });
  const sound::SongState& song = rig.sound.song();

  EXPECT_EQ(song.PatternCount, 13);
  EXPECT_EQ(song.SongLength, 22);
  struct Placement {
    std::uint32_t start, end, loop_start;
    std::uint8_t loop_flag;
  };
  // Entry n - 1 belongs to sample n. Sample 6 is the one that loops: its loop begins 36 bytes in,
  // 23904 + 36 = 23940, while an unlooped sample has its loop start equal to its start.
  const std::array<Placement, 8> expected = {{{16, 2738, 16, 0},
                                              {2752, 5452, 2752, 0},
                                              {5456, 7456, 5456, 0},
                                              {7472, 15202, 7472, 0},
                                              {15216, 23898, 15216, 0},
                                              {23904, 38030, 23940, 8},
                                              {38032, 41320, 38032, 0},
                                              {41328, 50136, 41328, 0}}};
  const auto samples = assets::Stored(assets::Block::ModuleSampleBlock).bytes;
  const std::vector<std::uint8_t> dram = sound_test::DramFromTrace(trace);
  // The cursor runs through the source bytes, which lie end to end, while the DRAM copies have
  // gaps between them. It therefore advances by the length and not by the difference between two
  // starts.
  std::size_t cursor = 0;
  for (int n = 1; n <= 8; ++n) {
    const Placement& p = expected[n - 1];
    const sound::VoiceRecord& placed = song.SamplePlacements[n];
    EXPECT_EQ(placed.Start, p.start) << n;
    EXPECT_EQ(placed.End, p.end) << n;
    EXPECT_EQ(placed.LoopStart, p.loop_start) << n;
    EXPECT_EQ(song.SampleInfo[n].loop_flag, p.loop_flag) << n;
    const std::size_t length = p.end - p.start;
    EXPECT_TRUE(std::equal(samples.begin() + cursor, samples.begin() + cursor + length,
                           dram.begin() + p.start))
        << "sample " << n << " in DRAM";
    cursor += length;
  }
  for (int n = 9; n <= 31; ++n) EXPECT_EQ(song.SamplePlacements[n], sound::VoiceRecord{}) << n;
  // The next address is the bare end of the last sample. Rounding to 16 happens when another
  // sample is placed, not here.
  EXPECT_EQ(song.NextGusAddress, 50136u);

  const auto songbytes = assets::Stored(assets::Block::ModuleSongBlock).bytes;
  // Block k holds pattern k - 1, because the blocks count from 1. A pattern is 64 rows of 8
  // channels with 4 bytes each, 2048 bytes, and the first starts at byte 1084, so block 13 is
  // compared with the bytes from 1084 + 12 * 2048 = 25660.
  for (int k = 1; k <= 13; ++k) {
    std::vector<std::uint8_t> copy(2048);
    rig.machine.memory().ReadBytes(song.PatternBlocks[k].block.linear(), copy);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), songbytes.begin() + 1084 + 2048 * (k - 1)))
        << "pattern block " << k;
  }

  // Register 0Ch is the pan position. The -1 can't come from a byte write, so it marks a voice
  // whose pan was never set, and later writes replace earlier ones to leave the final value.
  std::vector<int> last_pan(32, -1);
  for (const auto& w : sound_test::WritesTo(sound_test::Gf1Writes(trace), 0x0C))
    last_pan[w.voice] = w.value;
  EXPECT_EQ(std::vector<int>(last_pan.begin() + 1, last_pan.begin() + 9),
            (std::vector<int>{1, 3, 5, 7, 7, 9, 11, 13}));
  EXPECT_EQ(last_pan[0], -1) << "voice 0 is left alone";
  EXPECT_TRUE(std::all_of(last_pan.begin() + 9, last_pan.end(), [](int p) { return p == 7; }));
  EXPECT_EQ(song.Row, 0);
  // Position -1 with row 0 means that nothing has played yet; the first call for a row moves on to
  // position 0.
  EXPECT_EQ(song.Position, -1);
  EXPECT_EQ(song.Speed, 6);
}

// Each run gets a fresh rig and the same pointer, so the name's bytes are the one difference
// between the two traces.
TEST(Loader, TheNameMakesNoDifference) {
  auto load_with_name = [](const std::string& name) {
    SoundRig rig;
    rig.Install();
    // The handler block is 256 zero bytes with its code addresses at offsets 0 and 1. Offset 16
    // keeps clear of those, and the zeros after the name end it without a terminator being
    // written.
    const pc::FarPtr at = rig.handlers.service + 16;
    for (std::size_t i = 0; i < name.size(); ++i)
      rig.machine.memory().Write8(at + static_cast<std::uint16_t>(i),
                                  static_cast<std::uint8_t>(name[i]));
    return rig.Trace([&] {
      pc::Regs r;
      r.set_bl(sound::kSoundLoadModule);
      r.es = at.segment;
      r.dx = at.offset;
      rig.machine.Int86(sound::kServiceVector, r);
    });
  };
  EXPECT_EQ(load_with_name(""), load_with_name("SOMETHING.MOD"));
}

// The fixture tells the sample data cursor apart from the DRAM address: an unplaced sample moves
// the first and not the second.
TEST(Loader, ShortSamplesStayUnplacedButTheirBytesAreSkipped) {
  FixtureModule module;
  module.AddSample(1, 5, 40, 0, 1, 0);     // 10 bytes: too short
  module.AddSample(2, 6, 50, 0, 1, 10);    // 12 bytes, data 10..21
  module.AddSample(3, 20, 64, 2, 4, 100);  // an 8-byte loop: plays once
  module.AddSample(4, 20, 64, 2, 5, 200);  // a 10-byte loop
  SoundRig rig(module);
  const auto trace = rig.Trace([&] { rig.Load(); });
  const sound::SongState& song = rig.sound.song();

  EXPECT_EQ(song.SamplePlacements[1], sound::VoiceRecord{});
  EXPECT_EQ(song.SamplePlacements[2],
            (sound::VoiceRecord{.Start = 16, .End = 28, .LoopStart = 16, .Volume = 50}));
  const std::vector<std::uint8_t> dram = sound_test::DramFromTrace(trace);
  // Sample 2 must begin with byte 10. A loader that forgot the ten bytes of sample 1 would put 0
  // here.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dram[16 + i], 10 + i) << i;
  EXPECT_EQ(song.SampleInfo[3].loop_flag, 0);
  EXPECT_EQ(song.SampleInfo[4].loop_flag, 8);
  // Loop starts are given in words, so 2 becomes 4 bytes.
  EXPECT_EQ(song.SamplePlacements[4].LoopStart, song.SamplePlacements[4].Start + 4);
  // Sample 2 ends at 28, sample 3 takes 32 to 72, and sample 4 takes 80 to 120.
  EXPECT_EQ(song.NextGusAddress, 120u);
}

TEST(Loader, FieldToStringCutsAtTheFirstZero) {
  struct Case {
    std::array<std::uint8_t, 4> bytes;
    std::string text;
  };
  for (const Case& c :
       {Case{{0x41, 0x00, 0x42, 0x43}, "A"}, Case{{0x41, 0x42, 0x43, 0x44}, "ABCD"}}) {
    // Linear address 100h is 10h:0000h. The second case has no zero in its field, so the length of
    // 4 has to end the string.
    pc::Memory memory(64 * 1024);
    memory.WriteBytes(0x100, c.bytes);
    EXPECT_EQ(sound::FieldToString(memory, pc::FarPtr{0x10, 0}, 4), c.text);
  }
}

TEST(Loader, WhatDosCannotGiveIsLeftOutAndNothingIsWrittenThroughIt) {
  SoundRig rig;
  rig.Install();
  // Room for twelve pattern blocks (129 paragraphs and the header of the rest each) and then 128
  // paragraphs: not enough for the last pattern, enough for sample 3 (126) but for no other.
  std::uint16_t error = 0;
  pc::Dos& dos = rig.machine.dos();
  // The extra paragraph taken off is for the header that DOS puts in front of the memory left
  // over. The assertion below confirms the sum, so the error word isn't looked at.
  dos.Allocate(static_cast<std::uint16_t>(dos.LargestFree() - (12 * 130 + 128) - 1), error);
  ASSERT_EQ(dos.LargestFree(), 12 * 130 + 128);
  // The first 500h bytes are the interrupt vectors and the BIOS data area. A block that DOS
  // refused has segment 0, so a copy through it would land here.
  const std::vector<std::uint8_t> low_memory_before = [&] {
    std::vector<std::uint8_t> b(0x500);
    rig.machine.memory().ReadBytes(0, b);
    return b;
  }();

  const auto trace = rig.Trace([&] { rig.Load(); });
  const sound::SongState& song = rig.sound.song();
  std::vector<std::uint8_t> low_memory_after(0x500);
  rig.machine.memory().ReadBytes(0, low_memory_after);
  EXPECT_EQ(low_memory_after, low_memory_before) << "vector table and BIOS data untouched";

  for (int k = 1; k <= 12; ++k) EXPECT_TRUE(song.PatternBlocks[k].held) << k;
  EXPECT_FALSE(song.PatternBlocks[13].held);
  EXPECT_EQ(song.PatternBlocks[13].block.segment, 0);

  const std::vector<std::uint8_t> dram = sound_test::DramFromTrace(trace);
  for (int n : {1, 2, 4, 5, 6, 7, 8})
    EXPECT_EQ(song.SamplePlacements[n], sound::VoiceRecord{}) << n;
  // Sample 3 takes the first place in DRAM, with its own bytes: the cursor moved past 1 and 2.
  EXPECT_EQ(song.SamplePlacements[3].Start, 16u);
  EXPECT_EQ(song.SamplePlacements[3].End, 2016u);
  EXPECT_EQ(song.NextGusAddress, 2016u);
  const auto samples = assets::Stored(assets::Block::ModuleSampleBlock).bytes;
  // Samples 1 and 2 are 2722 and 2700 bytes long, which puts the first byte of sample 3 at 5422.
  EXPECT_TRUE(std::equal(samples.begin() + 5422, samples.begin() + 5422 + 2000, dram.begin() + 16));

  // Release gives back exactly the twelve blocks it had.
  pc::Regs r;
  r.set_bl(sound::kSoundRelease);
  rig.machine.Int86(sound::kServiceVector, r);
  // The free size equals that before the load, so the buffer used for sample 3 must be back as
  // well as the pattern blocks.
  EXPECT_EQ(dos.LargestFree(), 12 * 130 + 128);
  for (int k = 1; k <= 13; ++k) EXPECT_FALSE(song.PatternBlocks[k].held) << k;
}

}  // namespace
