// The sound card's part in a whole run: the intro's pictures do not depend on it, and what it
// plays is recorded from the first scene to the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "recorded_run.h"
#include "scene_timeline.h"

namespace {

using cli_test::FrameEntry;

std::vector<std::uint64_t> PicturesInTurn(const std::vector<FrameEntry>& frames) {
  std::vector<std::uint64_t> pictures;
  for (const FrameEntry& f : frames) {
    if (pictures.empty() || pictures.back() != f.hash) pictures.push_back(f.hash);
  }
  return pictures;
}

// Without the card the song does not load, so the timer ticks fall elsewhere: a tick running
// through a retrace repeats a picture, one running into a drawing tears a frame. The scenes,
// their lengths and the pictures in turn stay the same.
TEST(WithoutSoundCard, SameScenesSamePicturesSameEnd) {
  const cli_test::RecordedRun& with = cli_test::RunWithCard();
  const cli_test::RecordedRun& without = cli_test::RunWithoutCard();
  EXPECT_EQ(without.process.exit_code, 0) << without.process.standard_error;
  EXPECT_EQ(without.process.standard_output, with.process.standard_output);
  EXPECT_EQ(cli_test::PhasesOf(without.frames), cli_test::PhasesOf(with.frames));

  const auto a = PicturesInTurn(with.frames);
  const auto b = PicturesInTurn(without.frames);
  ASSERT_EQ(a.size(), b.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  EXPECT_LT(differing, a.size() / 100) << "torn frames are rare; more is a different picture";
  EXPECT_EQ(a.back(), b.back());
}

using host_test::ParseWav;
using host_test::Wav;

TEST(WavRecording, SoundFromTheFirstSceneOnAndAsLongAsTheRun) {
  const cli_test::RecordedRun& run = cli_test::RunWithCard();
  const Wav wav = ParseWav(run.wav);
  ASSERT_EQ(wav.rate_hz, 44100u);
  ASSERT_FALSE(run.frames.empty());
  const auto sample_at = [&wav](std::int64_t ns) {
    return static_cast<std::size_t>(ns * wav.rate_hz / 1'000'000'000) * 2;
  };
  const std::int64_t rotozoom_ns = run.frames[cli_test::FindTimeline(run.frames).rotozoom].time_ns;
  const std::size_t from = sample_at(rotozoom_ns);
  const std::size_t to = std::min(sample_at(rotozoom_ns + 2'000'000'000), wav.samples.size());
  bool sounding = false;
  for (std::size_t i = from; i < to && !sounding; ++i) sounding = wav.samples[i] != 0;
  EXPECT_TRUE(sounding) << "silent through the rotozoom's first two seconds";

  const double seconds = static_cast<double>(wav.samples.size() / 2) / wav.rate_hz;
  EXPECT_NEAR(seconds, static_cast<double>(run.frames.back().time_ns) / 1e9, 0.050);
}

}  // namespace
