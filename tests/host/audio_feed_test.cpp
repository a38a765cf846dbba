// The sound on its way to the listeners: the card's other rates are brought to 44100 Hz by linear
// interpolation whose result does not depend on how the card cut its output into chunks.
#include "host/core/audio_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class Collector : public pc::AudioSink {
 public:
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override {
    EXPECT_EQ(rate_hz, host::kAudioRateHz);
    samples.insert(samples.end(), frames.begin(), frames.end());
  }
  std::vector<std::int16_t> samples;
};

// Left climbs by 3 per input frame from -30000, right falls by 5 from 30000: straight lines, so
// the exact interpolation is known at every output frame.
std::vector<std::int16_t> Ramps(int frames) {
  std::vector<std::int16_t> v;
  for (int n = 0; n < frames; ++n) {
    v.push_back(static_cast<std::int16_t>(-30000 + 3 * n));
    v.push_back(static_cast<std::int16_t>(30000 - 5 * n));
  }
  return v;
}

std::vector<std::int16_t> Resampled(const std::vector<std::int16_t>& input, std::uint32_t rate,
                                    std::size_t chunk_frames) {
  host::AudioFeed feed;
  Collector out;
  feed.Add(&out);
  for (std::size_t at = 0; at < input.size(); at += 2 * chunk_frames) {
    const std::size_t n = std::min(2 * chunk_frames, input.size() - at);
    feed.Audio(std::span(input).subspan(at, n), rate);
  }
  return out.samples;
}

// The value on the line at output frame k, which lies at input frame k * rate / 44100: the
// fraction start + slope * k * rate / 44100 rounded to the nearest, halves away from zero.
std::int16_t OnTheLine(std::int64_t start, std::int64_t slope, std::int64_t k, std::int64_t rate) {
  const std::int64_t d = host::kAudioRateHz;
  const std::int64_t n = start * d + slope * k * rate;
  const std::int64_t nearest = (2 * (n < 0 ? -n : n) + d) / (2 * d);
  return static_cast<std::int16_t>(n < 0 ? -nearest : nearest);
}

TEST(AudioFeed, OtherRatesAreInterpolatedExactlyWhateverTheChunks) {
  constexpr int kInputFrames = 12000;
  const auto input = Ramps(kInputFrames);
  // 41160 Hz is the card's rate with the intro's fifteen voices; the others are its extremes.
  for (const std::int64_t rate : {41160, 19293, 22050}) {
    const auto hz = static_cast<std::uint32_t>(rate);
    const auto whole = Resampled(input, hz, kInputFrames);
    // Every output frame whose right neighbour has arrived: k * rate / 44100 < input frames - 1.
    const std::int64_t expected =
        (std::int64_t{kInputFrames - 1} * host::kAudioRateHz + rate - 1) / rate;
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(2 * expected)) << rate << " Hz";
    for (std::int64_t k = 0; k < expected; ++k) {
      ASSERT_EQ(whole[2 * k], OnTheLine(-30000, 3, k, rate)) << rate << " Hz, left " << k;
      ASSERT_EQ(whole[2 * k + 1], OnTheLine(30000, -5, k, rate)) << rate << " Hz, right " << k;
    }
    for (const std::size_t chunk : {1u, 7u, 256u, 1001u}) {
      EXPECT_EQ(Resampled(input, hz, chunk), whole) << rate << " Hz in chunks of " << chunk;
    }
  }
}

TEST(AudioFeed, TheOwnRatePassesUntouched) {
  const auto input = Ramps(500);
  EXPECT_EQ(Resampled(input, host::kAudioRateHz, 64), input);
}

}  // namespace
