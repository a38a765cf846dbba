#include "host/audio_feed.h"

namespace host {

void AudioFeed::Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) {
  if (closed_ || frames.empty()) return;
  if (rate_hz == kAudioRateHz) {
    Deliver(frames);
  } else {
    Resample(frames, rate_hz);
  }
}

void AudioFeed::SilenceUntil(pc::Nanos now) {
  if (closed_) return;
  const std::uint64_t due = AudioFramesUntil(now);
  if (due <= delivered_) return;
  converted_.assign((due - delivered_) * kAudioChannels, 0);
  Deliver(converted_);
}

void AudioFeed::Deliver(std::span<const std::int16_t> frames) {
  for (pc::AudioSink* listener : listeners_) listener->Audio(frames, kAudioRateHz);
  delivered_ += frames.size() / kAudioChannels;
}

namespace {

constexpr std::int64_t kOutputRate = kAudioRateHz;

// a + (b - a) * fraction / kOutputRate, to the nearest integer, halves away from zero: the
// division by a constant is a multiplication, and nothing is lost on the way.
std::int16_t Interpolate(std::int32_t a, std::int32_t b, std::int64_t fraction) {
  const std::int64_t scaled = std::int64_t{a} * kOutputRate + (b - a) * fraction;
  const std::int64_t half = kOutputRate / 2;
  const std::int64_t rounded =
      scaled >= 0 ? (scaled + half) / kOutputRate : -((half - scaled) / kOutputRate);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace

// Only while the card runs at another voice count than the intro's; linear interpolation is
// plenty for that. Positions are whole fractions of an input frame, so no error builds up over a
// run, and the output depends on nothing but the input.
void AudioFeed::Resample(std::span<const std::int16_t> frames, std::uint32_t rate_hz) {
  const auto count = static_cast<std::int64_t>(frames.size() / kAudioChannels);
  const std::int64_t step = rate_hz;
  // Output frame k needs input frames i and i + 1, the last of which is count - 1.
  const std::int64_t end = (count - 1) * kOutputRate;
  const std::int64_t outputs = position_ < end ? (end - position_ + step - 1) / step : 0;
  converted_.resize(static_cast<std::size_t>(outputs) * kAudioChannels);
  std::int16_t* out = converted_.data();
  for (std::int64_t k = 0; k < outputs; ++k, position_ += step) {
    const std::int64_t i = (position_ + kOutputRate) / kOutputRate - 1;
    const std::int64_t fraction = position_ - i * kOutputRate;
    const std::int16_t* next = &frames[static_cast<std::size_t>((i + 1) * kAudioChannels)];
    const std::int16_t* at = i < 0 ? last_ : next - kAudioChannels;
    for (int c = 0; c < kAudioChannels; ++c) *out++ = Interpolate(at[c], next[c], fraction);
  }
  position_ -= count * kOutputRate;
  last_[0] = frames[frames.size() - 2];
  last_[1] = frames[frames.size() - 1];
  if (!converted_.empty()) Deliver(converted_);
}

}  // namespace host
