#include "host/core/audio_feed.h"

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

void AudioFeed::StartAt(pc::Nanos t) {
  held_ = false;
  first_heard_ = AudioFramesUntil(t);
}

void AudioFeed::Deliver(std::span<const std::int16_t> frames) {
  const std::uint64_t count = frames.size() / kAudioChannels;
  const std::uint64_t dropped =
      held_ ? count : std::min(count, first_heard_ > delivered_ ? first_heard_ - delivered_ : 0);
  delivered_ += count;
  if (dropped == count) return;
  const auto heard = frames.subspan(static_cast<std::size_t>(dropped) * kAudioChannels);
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
// run, and the output depends on nothing but the input.
void AudioFeed::Resample(std::span<const std::int16_t> frames, std::uint32_t rate_hz) {
  const auto count = static_cast<std::int64_t>(frames.size() / kAudioChannels);
  const std::int64_t step = rate_hz;
  // Output frame k needs input frames i and i + 1, the last of which is count - 1.
  const std::int64_t end = (count - 1) * kOutputRate;
  const std::int64_t outputs = position_ < end ? (end - position_ + step - 1) / step : 0;
  if (held_) {
    // Nobody hears it (a run on its way to its start point): only where the next output frame
    // lies has to come out as the interpolation would leave it, which is plain arithmetic.
    position_ += outputs * step - count * kOutputRate;
    last_[0] = frames[frames.size() - 2];
    last_[1] = frames[frames.size() - 1];
    delivered_ += static_cast<std::uint64_t>(outputs);
    return;
  }
  converted_.resize(static_cast<std::size_t>(outputs) * kAudioChannels);
  std::int16_t* out = converted_.data();
  std::int64_t k = 0;
  // Between the previous chunk's last frame and this one's first.
  for (; k < outputs && position_ < 0; ++k, position_ += step) {
    const auto fraction = static_cast<std::int32_t>(position_ + kOutputRate);
    for (int c = 0; c < kAudioChannels; ++c) *out++ = Interpolate(last_[c], frames[c], fraction);
  }
  const std::int16_t* at = frames.data() + position_ / kOutputRate * kAudioChannels;
  auto fraction = static_cast<std::int32_t>(position_ % kOutputRate);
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
  position_ = (at - frames.data()) / kAudioChannels * std::int64_t{kOutputRate} + fraction -
              count * kOutputRate;
  last_[0] = frames[frames.size() - 2];
  last_[1] = frames[frames.size() - 1];
  if (!converted_.empty()) Deliver(converted_);
}

}  // namespace host
