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

struct Wav {
  double rate_hz = 0;
  std::vector<double> mono;  // left and right averaged
};

Wav ReadWav(const std::string& file) {
  Wav wav;
  const auto u32 = [&file](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  for (std::size_t at = 12; at + 8 <= file.size(); at += 8 + u32(at + 4)) {
    const std::string id = file.substr(at, 4);
    if (id == "fmt ") wav.rate_hz = u32(at + 12);
    if (id != "data") continue;
    const std::size_t frames = std::min<std::size_t>(u32(at + 4), file.size() - at - 8) / 4;
    std::vector<std::int16_t> pcm(2 * frames);
    std::memcpy(pcm.data(), file.data() + at + 8, pcm.size() * 2);
    for (std::size_t i = 0; i < frames; ++i)
      wav.mono.push_back(0.5 * (pcm[2 * i] + pcm[2 * i + 1]));
  }
  return wav;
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
  const Wav wav = ReadWav(host_test::ReadFile(dir / "song.wav"));
  ASSERT_EQ(wav.rate_hz, 44100);

  // The card is silent until the first row; the second bass note comes on row 8. From row 2 on
  // the kick that opens the bar has died away.
  const auto onset = static_cast<std::size_t>(
      std::find_if(wav.mono.begin(), wav.mono.end(), [](double v) { return v != 0; }) -
      wav.mono.begin());
  const auto at = [&](double seconds) {
    return std::min(wav.mono.size(), onset + static_cast<std::size_t>(seconds * wav.rate_hz));
  };
  const std::span<const double> note(
      wav.mono.begin() + static_cast<std::ptrdiff_t>(at(2 * kRowSeconds)),
      wav.mono.begin() + static_cast<std::ptrdiff_t>(at(8 * kRowSeconds - 0.01)));
  ASSERT_GT(note.size(), wav.rate_hz / 2);

  // A band of three semitones either way: wide enough to show a note a semitone off.
  const double heard = song_test::StrongestFrequency(
      note, wav.rate_hz, kWrittenHz * std::pow(2, -0.25), kWrittenHz * std::pow(2, 0.25), 0.02);
  EXPECT_NEAR(song_test::Cents(heard, kWrittenHz), 0.0, 25.0) << heard << " Hz";
}

}  // namespace
