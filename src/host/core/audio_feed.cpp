#include "host/core/audio_feed.h"

#include <algorithm>

namespace host {

void AudioFeed::Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) {
  if (closed_ || frames.empty()) return;
  if (rate_hz == kAudioRateHz) {
    const std::uint64_t count = frames.size() / kAudioChannels;
    Deliver(count, frames.subspan(static_cast<std::size_t>(Unheard(count)) * kAudioChannels));
  } else {
    Resample(frames, rate_hz);
  }
}

void AudioFeed::SilenceUntil(pc::Nanos now) {
  if (closed_) return;
  const std::uint64_t due = AudioFramesUntil(now);
  if (due <= delivered_) return;
  const std::uint64_t count = due - delivered_;
  converted_.assign((count - Unheard(count)) * kAudioChannels, 0);
  Deliver(count, converted_);
}

void AudioFeed::StartAt(pc::Nanos t) {
  held_ = false;
  first_heard_ = AudioFramesUntil(t);
}

std::uint64_t AudioFeed::Unheard(std::uint64_t count) const {
  if (held_ || listeners_.empty()) return count;
  return std::min(count, first_heard_ > delivered_ ? first_heard_ - delivered_ : 0);
}

void AudioFeed::Deliver(std::uint64_t count, std::span<const std::int16_t> heard) {
  delivered_ += count;
  if (heard.empty()) return;
  for (pc::AudioSink* listener : listeners_) listener->Audio(heard, kAudioRateHz);
}

namespace {

constexpr std::int32_t kOutputRate = kAudioRateHz;

// (a * (kOutputRate - fraction) + b * fraction) / kOutputRate to the nearest integer, halves away
// from zero. The sum lies between a and b times kOutputRate, so it fits 32 bits; lifted above zero
// by a multiple of the divisor, the rounding is one unsigned division by a constant, which the
// compiler makes a multiplication.
std::int16_t Interpolate(std::int32_t a, std::int32_t b, std::int32_t fraction) {
  constexpr std::uint32_t kLift = 32768u * kOutputRate;
  const std::int32_t scaled = a * (kOutputRate - fraction) + b * fraction;
  const std::int32_t nearest = kOutputRate / 2 - (scaled < 0);
  const std::uint32_t lifted = static_cast<std::uint32_t>(scaled + nearest) + kLift;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(lifted / kOutputRate) - 32768);
}

}  // namespace

// Only while the card runs at another voice count than the intro's; linear interpolation is
// plenty for that. Positions are whole fractions of an input frame, so no error builds up over a
// run, and the output depends on nothing but the input. What no one will hear is only counted.
void AudioFeed::Resample(std::span<const std::int16_t> frames, std::uint32_t rate_hz) {
  const auto count = static_cast<std::int64_t>(frames.size() / kAudioChannels);
  const std::int64_t step = rate_hz;
  // Output frame k needs input frames i and i + 1, the last of which is count - 1.
  const std::int64_t end = (count - 1) * kOutputRate;
  const std::int64_t outputs = position_ < end ? (end - position_ + step - 1) / step : 0;
  const auto unheard = static_cast<std::int64_t>(Unheard(static_cast<std::uint64_t>(outputs)));
  converted_.resize(static_cast<std::size_t>(outputs - unheard) * kAudioChannels);
  std::int16_t* out = converted_.data();
  std::int64_t k = unheard;
  std::int64_t position = position_ + unheard * step;
  // Between the previous chunk's last frame and this one's first.
  for (; k < outputs && position < 0; ++k, position += step) {
    const auto fraction = static_cast<std::int32_t>(position + kOutputRate);
    for (int c = 0; c < kAudioChannels; ++c) *out++ = Interpolate(last_[c], frames[c], fraction);
  }
  if (k < outputs) {
    const std::int16_t* at = frames.data() + position / kOutputRate * kAudioChannels;
    auto fraction = static_cast<std::int32_t>(position % kOutputRate);
    for (; k < outputs; ++k) {
      out[0] = Interpolate(at[0], at[2], fraction);
      out[1] = Interpolate(at[1], at[3], fraction);
      out += kAudioChannels;
      fraction += rate_hz;
      while (fraction >= kOutputRate) {
        fraction -= kOutputRate;
        at += kAudioChannels;
      }
    }
  }
  position_ += outputs * step - count * kOutputRate;
  last_[0] = frames[frames.size() - 2];
  last_[1] = frames[frames.size() - 1];
  Deliver(static_cast<std::uint64_t>(outputs), converted_);
}

}  // namespace host
