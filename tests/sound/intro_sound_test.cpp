// The sound system inside the whole intro: the song plays from the first scene on, the run ends
// the same with and without a card, and with too little DOS memory for every pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "driver/main_sequence.h"
#include "driver/music_control.h"
#include "pc/gus/gf1.h"
#include "support/intro_harness.h"

namespace {

struct AudioCollector : pc::AudioSink {
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate) override {
    samples.insert(samples.end(), frames.begin(), frames.end());
    rate_hz = rate;
  }
  std::size_t NonZero() const {
    return static_cast<std::size_t>(
        std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; }));
  }
  std::vector<std::int16_t> samples;
  std::uint32_t rate_hz = 0;
};

TEST(IntroSound, TheSongSoundsAndRowsComeAbout8Point83TimesASecond) {
  pc::Machine machine;
  AudioCollector audio;
  machine.gus()->AttachAudioSink(&audio);
  std::uint16_t position = 0, row = 0;
  testing_support::RunIntroPart(
      machine, [&](driver::SceneContext& ctx, const driver::MusicControlData& music) {
        driver::StartMusic(ctx, music);
        machine.gus()->Flush();
        audio.samples.clear();
        machine.RunFor(10 * pc::kNanosPerSecond);
        machine.gus()->Flush();
        position = static_cast<std::uint16_t>(ctx.sound.song().Position);
        row = ctx.sound.song().Row;
        driver::StopMusic(ctx, music);
      });
  // 530 ticks, 88 rows: the 64 of position 0 and 24 of position 1.
  EXPECT_EQ(position, 1);
  EXPECT_EQ(row, 24);
  ASSERT_GT(audio.rate_hz, 0u);
  const std::size_t first_second = 2 * std::size_t{audio.rate_hz};
  ASSERT_GE(audio.samples.size(), first_second);
  EXPECT_TRUE(std::any_of(audio.samples.begin(), audio.samples.begin() + first_second,
                          [](std::int16_t s) { return s != 0; }))
      << "the first second after StartMusic is not silent";
}

std::vector<std::uint8_t> VectorTable(pc::Machine& m) {
  std::vector<std::uint8_t> table(0x400);
  m.memory().ReadBytes(0, table);
  return table;
}

TEST(IntroSound, WithoutACardTheRunEndsTheSameWay) {
  pc::Machine with_card;
  AudioCollector audio;
  with_card.gus()->AttachAudioSink(&audio);
  const auto heard = testing_support::RunIntroPart(with_card, nullptr);
  with_card.gus()->Flush();
  pc::Machine without({.gus_base = std::nullopt});
  const auto silent = testing_support::RunIntroPart(without, nullptr);

  EXPECT_EQ(heard.exit_code, 0);
  EXPECT_EQ(silent.exit_code, 0);
  EXPECT_EQ(silent.standard_output, heard.standard_output);
  EXPECT_EQ(VectorTable(without), VectorTable(with_card));
  EXPECT_GT(audio.NonZero(), audio.samples.size() / 4);
}

// 548 KB: the image loads and the heap holds the work buffer, but DOS is left with room for only
// some of the pattern blocks and for no sample buffer at all.
TEST(IntroSound, TooLittleDosMemoryLeavesPatternsSilentAndTheRunUnchanged) {
  pc::Machine normal;
  const auto reference = testing_support::RunIntroPart(normal, nullptr);

  pc::Machine machine({.conventional_kb = 548});
  int missing = 0, held = 0, placed = 0;
  const auto run = testing_support::RunIntroPart(
      machine, [&](driver::SceneContext& ctx, const driver::MusicControlData& music) {
        driver::MainSequence(ctx, music);
        const sound::SongState& song = ctx.sound.song();
        for (int k = 1; k <= song.PatternCount; ++k) {
          (song.PatternBlocks[k].block.segment == 0 ? missing : held) += 1;
        }
        for (int n = 1; n <= 31; ++n) placed += song.SamplePlacements[n].End != 0;
      });
  ASSERT_GT(missing, 0) << "the premise: DOS ran short";
  ASSERT_GT(held, 0) << "the premise: DOS had some room";
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_output, reference.standard_output);
  EXPECT_EQ(VectorTable(machine), VectorTable(normal));
}

}  // namespace
