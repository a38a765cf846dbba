// The sound on its way to the listeners: the card's other rates are brought to 44100 Hz by linear
// interpolation whose result does not depend on how the card cut its output into chunks.
#include "host/core/audio_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gus_card/card.h"
#include "pc/machine.h"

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

// A run on its way to its start point passes its sound over unheard, without interpolating it;
// what is heard from the start on is what a feed that heard everything had from there.
TEST(AudioFeed, SoundPassedOverBeforeTheStartLeavesTheRestAsItWas) {
  constexpr std::size_t kChunkFrames = 1001;
  const auto input = Ramps(12000);
  for (const std::uint32_t rate : {41160u, 44100u}) {
    const auto whole = Resampled(input, rate, kChunkFrames);
    for (const std::size_t start_chunk : {0u, 1u, 3u, 7u}) {
      host::AudioFeed feed(/*held=*/true);
      Collector out;
      feed.Add(&out);
      std::uint64_t start_frame = 0;
      for (std::size_t c = 0; 2 * c * kChunkFrames < input.size(); ++c) {
        if (c == start_chunk) {
          // The start lies where the sound passed over ends, as a start frame begins.
          start_frame = feed.frames_delivered();
          feed.StartAt(static_cast<pc::Nanos>(
              (start_frame * pc::kNanosPerSecond + host::kAudioRateHz - 1) / host::kAudioRateHz));
        }
        const std::size_t at = 2 * c * kChunkFrames;
        feed.Audio(std::span(input).subspan(at, std::min(2 * kChunkFrames, input.size() - at)),
                   rate);
      }
      ASSERT_LE(2 * start_frame, whole.size()) << rate << " Hz from chunk " << start_chunk;
      EXPECT_EQ(out.samples,
                std::vector<std::int16_t>(whole.begin() + 2 * start_frame, whole.end()))
          << rate << " Hz from chunk " << start_chunk;
    }
  }
}

TEST(AudioFeed, TheOwnRatePassesUntouched) {
  const auto input = Ramps(500);
  EXPECT_EQ(Resampled(input, host::kAudioRateHz, 64), input);
}

// A listener who joins a held feed at a time hears what one who listened all along heard from
// then on, to the sample, at the card's own rate and at the rates the feed interpolates from;
// until then the card, which no one hears, mixes next to nothing.
std::vector<std::int16_t> HeardFrom(std::uint8_t active_voices, pc::Nanos join, bool held) {
  pc::Machine m;
  gus_test::Card card(m);
  host::AudioFeed feed(held);
  Collector out;
  feed.Add(&out);
  m.gus()->AttachAudioSink(&feed);
  card.Reset(active_voices);
  std::vector<std::uint8_t> wave(4096);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<std::uint8_t>(i * 37 % 251);
  card.Upload(0, wave);
  card.Play(0, {.end = 4000, .frequency = 1500, .pan = 3, .control = 0x08});
  // Collected at odd times, as a host tick would.
  for (pc::Nanos at = 3'100'000; at < join; at += 7'300'000) {
    m.RunFor(std::min<pc::Nanos>(7'300'000, join - m.clock().now()));
    m.gus()->Flush();
  }
  // The card has made its sound up to the very time the listener joins.
  m.RunFor(join - m.clock().now());
  m.gus()->Flush();
  if (held) feed.StartAt(join);
  m.RunFor(50'000'000);
  m.gus()->Flush();
  m.gus()->AttachAudioSink(nullptr);
  const std::size_t skipped = held ? 0 : 2 * host::AudioFramesUntil(join);
  return {out.samples.begin() + static_cast<std::ptrdiff_t>(skipped), out.samples.end()};
}

TEST(AudioFeed, AListenerWhoJoinsLaterHearsWhatTheCardPlayedFromThen) {
  // 14, 15 and 32 voices: 44100, 41160 and 19293 Hz.
  for (const std::uint8_t voices : {0xCD, 0xCE, 0xDF}) {
    // Times that fall at every point between two of the card's frames.
    for (pc::Nanos join = 40'000'000; join < 40'400'000; join += 12'345) {
      const auto all_along = HeardFrom(voices, join, false);
      ASSERT_GT(all_along.size(), 2000u);
      EXPECT_EQ(HeardFrom(voices, join, true), all_along)
          << "voice count byte " << int{voices} << ", joined at " << join << " ns";
    }
  }
}

}  // namespace
