#include "host/audio_feed.h"

#include <algorithm>
#include <cmath>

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

// Only while the card runs at another voice count than the intro's; linear interpolation is
// plenty for that.
void AudioFeed::Resample(std::span<const std::int16_t> frames, std::uint32_t rate_hz) {
  const auto count = static_cast<long>(frames.size() / kAudioChannels);
  const double step = static_cast<double>(rate_hz) / kAudioRateHz;
  auto sample = [&](long frame, int channel) -> double {
    return frame < 0 ? last_[channel]
                     : frames[static_cast<std::size_t>(frame * kAudioChannels + channel)];
  };
  converted_.clear();
  while (position_ + 1 < static_cast<double>(count)) {
    const auto i = static_cast<long>(std::floor(position_));
    const double f = position_ - static_cast<double>(i);
    for (int c = 0; c < kAudioChannels; ++c) {
      const double v = sample(i, c) * (1 - f) + sample(i + 1, c) * f;
      converted_.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
    }
    position_ += step;
  }
  position_ -= static_cast<double>(count);
  last_[0] = frames[frames.size() - 2];
  last_[1] = frames[frames.size() - 1];
  if (!converted_.empty()) Deliver(converted_);
}

}  // namespace host
