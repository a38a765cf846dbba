// The row sequencer: a pass through the embedded song, the cells of the effects it knows, the
// slide set-up, and arbitrary pattern bytes that must never take it outside its tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sound_rig.h"

namespace {

using sound_test::FixtureModule;
using sound_test::Gf1Writes;
using sound_test::RegWrite;
using sound_test::SoundRig;

// These fill the last field of RegWrite: a 16-bit write through the low data port, or a byte
// through the high one.
constexpr bool kWord = true;
constexpr bool kByte = false;

// Rows are counted until the song comes round to its start. The 22 positions would make 22 * 64 =
// 1408 rows if all were played in full; 1280 means that the song's own commands cut 128 of them.
TEST(Sequencer, OnePassOfTheEmbeddedSongIs1280Rows) {
  SoundRig rig;
  rig.Load();
  const sound::SongState& song = rig.sound.song();
  rig.sound.PlayNextRow();
  EXPECT_EQ(song.Position, 0);
  EXPECT_EQ(song.Row, 1);
  int rows = 1;
  std::vector<int> positions = {0};
  for (;;) {
    rig.sound.PlayNextRow();
    // The check comes before the count because this call has already replayed the first row, which
    // was counted at the start.
    if (song.Position == 0 && song.Row == 1) break;
    ++rows;
    // Row is 1 just after the first row of a position, so each position adds its pattern number
    // once.
    if (song.Row == 1) positions.push_back(song.OrderTable[song.Position]);
    // Stops the loop if the song never comes back to its start.
    ASSERT_LT(rows, 5000);
  }
  EXPECT_EQ(rows, 1280);
  EXPECT_EQ(positions,
            (std::vector<int>{0, 1, 2, 3, 3, 3, 4, 5, 5, 6, 7, 7, 7, 12, 5, 8, 3, 9, 3, 9, 7, 10}));
}

// Sample 1 loops and is loud; sample 2 plays once. 22 positions, all pattern 0 but the second.
FixtureModule CellFixture() {
  // Loop values are in words, so sample 1 loops from byte 20 for 40 bytes. It fills DRAM from 16
  // to 216, and sample 2 follows at 224.
  FixtureModule m;
  m.AddSample(1, 100, 64, 10, 20);
  m.AddSample(2, 100, 30);
  // Position 1 plays pattern 1 and position 3 plays pattern 2, which lets a test tell by the
  // pattern where a jump has led.
  m.SetOrder({0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  return m;
}

struct CellCase {
  std::string name;
  int channel;
  std::uint16_t period;
  std::uint8_t sample, effect, parameter;
  std::vector<RegWrite> writes;
};

// The order of the writes is part of what is tested. Addresses are split over two registers as
// address >> 7 and the low 16 bits of address << 9: the end, 216, gives 1 and B000h, and the loop
// start, 36, gives 0 and 4800h. The voice is stopped with 3 before its addresses change, and 8
// starts it looping at the end. A cut note lacks that last write.
std::vector<RegWrite> NoteStart(std::uint8_t v, std::uint16_t reg01, std::uint8_t ramp_end,
                                bool started) {
  // Sample 1 lies at 16..216 with its loop from 36.
  std::vector<RegWrite> w = {
      {v, 0x01, reg01, kWord},  {v, 0x06, 0x3F, kByte},     {v, 0x09, 0x12, kByte},
      {v, 0x07, 0x12, kByte},   {v, 0x08, ramp_end, kByte}, {v, 0x0D, 0x00, kByte},
      {v, 0x00, 3, kByte},      {v, 0x0A, 0x0000, kWord},   {v, 0x0B, 0x2000, kWord},
      {v, 0x02, 0x0000, kWord}, {v, 0x03, 0x4800, kWord},   {v, 0x04, 0x0001, kWord},
      {v, 0x05, 0xB000, kWord}};
  if (started) w.push_back({v, 0x00, 8, kByte});
  return w;
}

// Each case puts one cell in the first row that plays, so every register write in the trace comes
// from that cell. The frequency register takes 8979 / 43 = 208.
TEST(Sequencer, CellsProgramTheirVoiceAsTheyShould) {
  const std::vector<CellCase> cases = {
      {"period 428 with a looping sample of volume 64", 1, 428, 1, 0, 0,
       NoteStart(1, 208, 0xDF, true)},
      {"volume effect ramps to its parameter", 4, 428, 1, 0xC, 20, NoteStart(4, 208, 0xCB, true)},
      {"note cut with a period sets the voice up but leaves it stopped", 2, 428, 1, 0xE, 0xC0,
       NoteStart(2, 208, 0xDF, false)},
      {"note cut without a period does nothing", 2, 0, 1, 0xE, 0xC0, {}},
      {"slide without a period does nothing", 1, 0, 0, 0x1, 0x40, {}},
      {"other extended commands are ignored", 3, 0, 0, 0xE, 0x10, {}},
  };
  for (const CellCase& c : cases) {
    FixtureModule m = CellFixture();
    m.SetCell(0, 0, c.channel, c.period, c.sample, c.effect, c.parameter);
    SoundRig rig(m);
    rig.Load();
    const sound::SongState& song = rig.sound.song();
    // A copy, not a reference, so that a change made by the row would show in the comparison
    // below.
    const auto slides_before = song.SlideStep;
    const auto trace = rig.Trace([&] { rig.sound.PlayNextRow(); });
    EXPECT_EQ(Gf1Writes(trace), c.writes) << c.name;
    EXPECT_EQ(song.SlideStep, slides_before) << c.name;
    const sound::VoiceRecord& voice = song.ChannelVoices[c.channel];
    // The effect is recorded when the cell has a period; without one the voice keeps the 0 it had
    // after loading.
    EXPECT_EQ(voice.Effect, c.period != 0 ? c.effect : 0) << c.name;
    if (c.period != 0) {
      EXPECT_EQ(voice.Frequency, 8979) << c.name;
      // The volume effect ramps without touching the record's volume.
      EXPECT_EQ(voice.Volume, c.effect == 0xC ? 64 : 63) << c.name;
    }
  }
}

// A period between two table entries takes the note of the longer period, the lower of the two.
// Values outside the table end at its lowest or highest playable note and don't index past it.
TEST(Sequencer, PeriodsPlayTheirNotes) {
  struct Case {
    std::uint16_t period;
    std::uint16_t frequency;
  };
  const std::vector<Case> cases = {
      {1712, 2378},                // note 2
      {1078, 3775},                // note 10
      {1017, 3775},                // between two entries: still note 10
      {856, 4489},                 // note 13
      {428, 8979},                 // note 25
      {57, 63999},                 // note 59, the table's top
      {56, 63999},                 // below every entry: note 60 plays the top note
      {1, 63999},   {4095, 2244},  // above every entry: note 1
  };
  for (const Case& c : cases) {
    FixtureModule m = CellFixture();
    m.SetCell(0, 0, 5, c.period, 2);
    SoundRig rig(m);
    rig.Load();
    const auto trace = rig.Trace([&] { rig.sound.PlayNextRow(); });
    EXPECT_EQ(rig.sound.song().ChannelVoices[5].Frequency, c.frequency) << c.period;
    // The register gets the frequency divided by 43 with the remainder dropped, so the top note,
    // 63999, is written as 1488.
    EXPECT_EQ(sound_test::WritesTo(Gf1Writes(trace), 0x01).front().value, c.frequency / 43)
        << c.period;
  }
}

// The first call plays the row that holds the command, and the traced second call shows where it
// led. The marker periods all differ, so the single frequency written identifies the row: 428 for
// pattern 0, 214 for pattern 2, 1712 for a restart and 856 for a command that was ignored.
TEST(Sequencer, JumpsAndBreaksTakeEffectOnTheNextRow) {
  struct Jump {
    int channel;
    std::uint8_t effect, parameter;
  };
  struct Case {
    std::string name;
    std::vector<Jump> jumps;
    std::uint16_t next_marker;  // the period in channel 8 of the row played next
    // Left empty for the cases that return to the start, where the marker alone is checked.
    std::optional<std::int16_t> next_position;
  };
  // Position 0 plays pattern 1, position 3 pattern 2, the others pattern 0; channel 8 of each
  // row 0 marks which pattern played.
  const std::vector<Case> cases = {
      {"jump to position 3", {{4, 0xB, 3}}, 214, 3},
      {"jump past the song's end starts it over", {{1, 0xB, 22}}, 1712, {}},
      {"jump to position 0", {{7, 0xB, 0}}, 1712, {}},
      {"the later of two jumps wins", {{2, 0xB, 5}, {6, 0xB, 3}}, 214, 3},
      {"a break goes to the next position's first row", {{3, 0xD, 0x32}}, 428, 1},
  };
  for (const Case& c : cases) {
    FixtureModule m = CellFixture();
    m.SetOrder({1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const Jump& j : c.jumps) m.SetCell(1, 0, j.channel, 0, 0, j.effect, j.parameter);
    m.SetCell(1, 0, 8, 1712, 2);
    m.SetCell(1, 1, 8, 856, 2);  // must be skipped
    m.SetCell(0, 0, 8, 428, 2);
    m.SetCell(2, 0, 8, 214, 2);
    SoundRig rig(m);
    rig.Load();
    rig.sound.PlayNextRow();
    const auto trace = rig.Trace([&] { rig.sound.PlayNextRow(); });
    const auto frequency = sound_test::WritesTo(Gf1Writes(trace), 0x01);
    // One write means that channel 8 alone started a note.
    ASSERT_EQ(frequency.size(), 1u) << c.name;
    EXPECT_EQ(frequency[0].value, sound::NoteFrequency(sound::PeriodToNote(c.next_marker)) / 43)
        << c.name;
    if (c.next_position) {
      EXPECT_EQ(rig.sound.song().Position, *c.next_position) << c.name;
    }
  }
}

// Parameters up to 15 set the speed, 0 included. From 16 on the speed keeps its initial 6 and the
// timer is programmed instead, with the same bytes for 16 and 255. The divisor is 57F0h = 22512,
// sent low byte first, and 1193182 / 22512 is about 53 ticks a second.
TEST(Sequencer, SpeedCommandSetsSpeedOrTheSongTempo) {
  struct Case {
    std::uint8_t parameter;
    std::uint16_t speed;
    std::vector<std::uint8_t> timer_writes;
  };
  const std::vector<Case> cases = {
      {3, 3, {}},
      {0, 0, {}},
      {15, 15, {}},
      {16, 6, {0x36, 0xF0, 0x57}},
      {0xFF, 6, {0x36, 0xF0, 0x57}},
  };
  for (const Case& c : cases) {
    FixtureModule m = CellFixture();
    m.SetCell(0, 0, 7, 0, 0, 0xF, c.parameter);
    SoundRig rig(m);
    rig.Load();
    const auto trace = rig.Trace([&] { rig.sound.PlayNextRow(); });
    std::vector<std::uint8_t> timer;
    for (const auto& a : trace)
      if (a.port == 0x40 || a.port == 0x43) timer.push_back(static_cast<std::uint8_t>(a.value));
    EXPECT_EQ(rig.sound.song().Speed, c.speed) << int{c.parameter};
    EXPECT_EQ(timer, c.timer_writes) << int{c.parameter};
  }
}

// Half the distance to the target frequency is divided by the speed, and the remainder becomes
// hundredths. For two notes up that is 550 / 6 = 91 with 4 left over, and 4 * 100 / 6 = 66. At
// speed 3 it is 183 with 1 left over, so 33.
TEST(Sequencer, SlideSetUpSharesHalfTheDistanceOverTheRowsTicks) {
  struct Case {
    std::string name;
    std::uint8_t effect, parameter;
    std::uint8_t speed_before;  // a speed command in channel 1 of the same row, 0 for none
    std::uint16_t step, fraction;
  };
  const std::vector<Case> cases = {
      // 428 is note 25 (8979); two notes up is 10079: half of 1100 over 6 ticks.
      {"up two notes", 0x1, 3, 0, 91, 66},
      // Two notes down is 7999: half of 980.
      {"down two notes", 0x2, 4, 0, 81, 66},
      {"parameter 0 does not move", 0x1, 0, 0, 0, 0},
      {"a speed set earlier in the row counts", 0x1, 3, 3, 183, 33},
      {"speed 0 has no ticks to share over", 0x1, 3, 0xF0, 0, 0},
      {"a target above the table stops at its top", 0x1, 0xFF, 0, (63999 - 8979) / 2 / 6,
       ((63999 - 8979) / 2 % 6) * 100 / 6},
      {"a target below the table stops at its bottom", 0x2, 0xFF, 0, (8979 - 2118) / 2 / 6,
       ((8979 - 2118) / 2 % 6) * 100 / 6},
  };
  for (const Case& c : cases) {
    FixtureModule m = CellFixture();
    // F0h stands for a command that sets speed 0, because 0 in the table already means that there
    // is no command.
    if (c.speed_before == 0xF0)
      m.SetCell(0, 0, 1, 0, 0, 0xF, 0);
    else if (c.speed_before != 0)
      m.SetCell(0, 0, 1, 0, 0, 0xF, c.speed_before);
    // The slide sits in channel 6 so that the speed command in channel 1 has been handled before
    // the step is worked out.
    m.SetCell(0, 0, 6, 428, 2, c.effect, c.parameter);
    SoundRig rig(m);
    rig.Load();
    rig.sound.PlayNextRow();
    const sound::SongState& song = rig.sound.song();
    EXPECT_EQ(song.SlideStep[6], c.step) << c.name;
    EXPECT_EQ(song.SlideFraction[6], c.fraction) << c.name;
    // Just the row has been played and no tick after it, so nothing has built up yet.
    EXPECT_EQ(song.SlideAccumulator[6], 0) << c.name;
    EXPECT_EQ(song.ChannelVoices[6].Frequency, 8979) << c.name << ": the note starts unslid";
    EXPECT_EQ(song.ChannelVoices[6].Effect, c.effect) << c.name;
  }
}

TEST(Sequencer, APatternWithoutItsBlockPlaysEmptyRowsInTime) {
  FixtureModule m = CellFixture();
  // Every row holds a note, so silence shows that the cells were not read, and not that they were
  // empty.
  for (int row = 0; row < 64; ++row) m.SetCell(0, row, 1, 428, 2);
  m.SetCell(1, 0, 1, 428, 2);
  SoundRig rig(m);
  rig.Load();
  rig.sound.song().PatternBlocks[1] = {};  // pattern 0, as if DOS had had no room for it
  const auto silent = rig.Trace([&] {
    for (int i = 0; i < 64; ++i) rig.sound.PlayNextRow();
  });
  EXPECT_TRUE(Gf1Writes(silent).empty());
  EXPECT_EQ(rig.sound.song().Position, 0);
  // All 64 rows are counted though nothing sounded, so the next call moves on to position 1, whose
  // pattern still has its block.
  EXPECT_EQ(rig.sound.song().Row, 64);
  const auto next = rig.Trace([&] { rig.sound.PlayNextRow(); });
  EXPECT_EQ(rig.sound.song().Position, 1);
  EXPECT_FALSE(Gf1Writes(next).empty());
}

// Arbitrary pattern bytes, order table and song length: every value the sequencer writes must
// still come out of its tables, and every access must go to the card or the timer.
TEST(Sequencer, ArbitraryPatternBytesStayInsideTheTables) {
  // The tables are turned into what reaches the card: frequencies divided by 43, and the high byte
  // of each volume.
  std::set<std::uint16_t> frequency_values, ramp_ends;
  for (std::uint16_t f : sound::FrequencyTable) frequency_values.insert(f / 43);
  for (std::uint16_t v : sound::VolumeTable) ramp_ends.insert(v >> 8);
  const std::set<std::uint16_t> card_and_timer = {0x40, 0x43, 0x342, 0x343, 0x344, 0x345, 0x347};

  // The fixed seed keeps the modules the same from run to run, so that a failure can be repeated.
  std::mt19937 random(20261222);
  for (int module = 0; module < 8; ++module) {
    FixtureModule m;
    // Volumes go up to 255, past the 64 of the other fixtures, and a loop may reach beyond the end
    // of its sample.
    for (int n = 1; n <= 31; n += 3)
      m.AddSample(n, random() % 200, random() % 256, random() % 100, random() % 100);
    for (std::size_t i = 1084; i < m.song.size(); ++i)
      m.song[i] = static_cast<std::uint8_t>(random());
    // These bytes are the order table, so it can name patterns far above those the module has.
    for (std::size_t i = 952; i < 1080; ++i) m.song[i] = static_cast<std::uint8_t>(random());
    // The first module has a song length of 0 for certain; the others leave it to chance.
    m.song[950] = static_cast<std::uint8_t>(module == 0 ? 0 : random());
    SoundRig rig(m);
    rig.Load();
    const sound::SongState& song = rig.sound.song();
    for (int call = 0; call < 600; ++call) {
      const auto trace = rig.Trace([&] { rig.sound.PlayNextRow(); });
      for (const auto& a : trace) ASSERT_TRUE(card_and_timer.contains(a.port)) << a.port;
      for (const RegWrite& w : Gf1Writes(trace)) {
        ASSERT_GE(w.voice, 1);
        // Channels use voices 1 to 8, so voice 0 must never be selected for a write.
        ASSERT_LE(w.voice, 8);
        // For the voice control register, 0 plays once, 3 stops and 8 loops. Registers not listed
        // here, such as the addresses, pass unchecked.
        const bool in_table = w.reg == 0x01   ? frequency_values.contains(w.value)
                              : w.reg == 0x08 ? ramp_ends.contains(w.value)
                              : w.reg == 0x00 ? w.value == 0 || w.value == 3 || w.value == 8
                                              : true;
        ASSERT_TRUE(in_table) << int{w.reg} << " := " << w.value;
      }
      ASSERT_GE(song.Row, 1);
      ASSERT_LE(song.Row, 64);
      // Larger parameters go to the timer and not to the speed, which is why neither Speed nor
      // TickRate can leave its range.
      ASSERT_LE(song.Speed, 15);
      ASSERT_EQ(song.TickRate, 53);
      // A remainder is smaller than the speed it was divided by, so its hundredths stay below 100.
      for (int ch = 1; ch <= 8; ++ch) ASSERT_LE(song.SlideFraction[ch], 99);
    }
  }
}

}  // namespace
