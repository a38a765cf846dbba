// The song in tune as the card plays it: the first seconds of the built program's WAV, where
// the bass's first note sounds under the kick, the hats and the pads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "pitch_measures.h"
#include "song_blocks.h"
#include "sound/module_format.h"

namespace {

constexpr double kRowSeconds = 6.0 / 53;  // speed 6 at 53 ticks a second
constexpr std::size_t kBassChannel = 4;
constexpr std::uint8_t kBassSample = 4;

// The sound with left and right averaged.
std::vector<double> Mono(const host_test::Wav& wav) {
  std::vector<double> mono(wav.samples.size() / 2);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    mono[i] = 0.5 * (wav.samples[2 * i] + wav.samples[2 * i + 1]);
  }
  return mono;
}

TEST(PlayedPitch, TheBassFirstNoteSoundsAsWritten) {
  // The song opens on the bass's A-1 (period 508); the bass sounds its names in their own
  // octave, so that is concert A1.
  const auto first = sound::ReadCell(song_test::SongBytes(),
                                     sound::OrderTable(song_test::SongBytes())[0], 0, kBassChannel);
  ASSERT_EQ(first.period, 508);
  ASSERT_EQ(first.sample, kBassSample);
  constexpr double kWrittenHz = 55.0;

  host_test::TempDir dir;
  const auto run = host_test::RunLatchwork("--headless --stop-after-frames 140 --wav '" +
                                           (dir / "song.wav") + "'");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const host_test::Wav wav = host_test::ParseWav(host_test::ReadFile(dir / "song.wav"));
  ASSERT_EQ(wav.rate_hz, 44100u);
  const std::vector<double> mono = Mono(wav);

  // The card is silent until the first row; the second bass note comes on row 8. From row 2 on
  // the kick that opens the bar has died away.
  const auto onset = static_cast<std::size_t>(
      std::find_if(mono.begin(), mono.end(), [](double v) { return v != 0; }) - mono.begin());
  const auto at = [&](double seconds) {
    return std::min(mono.size(), onset + static_cast<std::size_t>(seconds * wav.rate_hz));
  };
  const std::span<const double> note(
      mono.begin() + static_cast<std::ptrdiff_t>(at(2 * kRowSeconds)),
      mono.begin() + static_cast<std::ptrdiff_t>(at(8 * kRowSeconds - 0.01)));
  ASSERT_GT(note.size(), wav.rate_hz / 2);

  // A band of three semitones either way: wide enough to show a note a semitone off.
  const double heard = song_test::StrongestFrequency(
      note, wav.rate_hz, kWrittenHz * std::pow(2, -0.25), kWrittenHz * std::pow(2, 0.25), 0.02);
  EXPECT_NEAR(song_test::Cents(heard, kWrittenHz), 0.0, 25.0) << heard << " Hz";
}

}  // namespace
