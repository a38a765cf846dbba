#include "host/core/playout_buffer.h"

#include <algorithm>

namespace host {

namespace {
constexpr int kChannels = 2;
}

PlayoutBuffer::PlayoutBuffer() : ring_(kCapacityFrames * kChannels) {}

void PlayoutBuffer::Push(std::span<const std::int16_t> frames) {
  const std::size_t count = frames.size() / kChannels;
  const std::size_t room = kCapacityFrames - Held();
  const std::size_t taken = std::min(count, room);
  dropped_ += count - taken;
  std::uint64_t at = written_.load();
  for (std::size_t i = 0; i < taken; ++i, ++at) {
    const std::size_t slot = (at % kCapacityFrames) * kChannels;
    ring_[slot] = frames[i * kChannels];
    ring_[slot + 1] = frames[i * kChannels + 1];
  }
  written_.store(at);
}

void PlayoutBuffer::Skip(std::uint64_t frames) {
  skip_ += frames;
}

void PlayoutBuffer::Pull(std::span<std::int16_t> out) {
  if (const std::uint64_t to = flush_to_.load(); to > read_.load()) {
    read_.store(to);
    level_ = 0;
  }
  // A step's frames go first, unheard: those the ring has now, the rest as they come.
  if (const std::uint64_t wanted = skip_.exchange(0)) {
    const std::uint64_t passed = std::min<std::uint64_t>(wanted, Held());
    read_ += passed;
    played_ += passed;
    skip_ += wanted - passed;
  }
  const bool paused = paused_;
  const int target = paused || muted_ ? 0 : kRampFrames;
  const std::size_t count = out.size() / kChannels;
  std::uint64_t at = read_.load();
  const std::uint64_t end = written_.load();
  bool ran_dry = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (level_ < target) ++level_;
    if (level_ > target) --level_;
    // Paused and faded out: the ring waits for the resume.
    if (paused && level_ == 0) {
      std::fill(out.begin() + i * kChannels, out.end(), 0);
      break;
    }
    if (at == end) {
      ran_dry = true;
      std::fill(out.begin() + i * kChannels, out.end(), 0);
      break;
    }
    const std::size_t slot = (at % kCapacityFrames) * kChannels;
    for (int c = 0; c < kChannels; ++c) {
      out[i * kChannels + c] = static_cast<std::int16_t>(ring_[slot + c] * level_ / kRampFrames);
    }
    ++at;
  }
  played_ += at - read_.load();
  read_.store(at);
  if (ran_dry && !paused && end > 0) ++underruns_;
}

}  // namespace host
