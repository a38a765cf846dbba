#include "web/page_sound.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "host/core/audio_feed.h"

namespace web {

namespace {

// The worklet's queue is kept between these: long enough to ride out a busy moment of the page,
// well short of the machine's lead over what is heard, so the buffer never runs dry first.
constexpr std::uint64_t kQueueLowFrames = 2048;      // 46 ms
constexpr std::uint64_t kLongQueueLowFrames = 6144;  // 139 ms
constexpr std::uint64_t kChunkFrames = 1024;         // 23 ms

// The worklet's output takes each channel as a block of floats, which it copies whole.
EM_JS(void, SendToWorklet, (const float* planar, int frames), {
  Module.latchworkPage.queueSound(HEAPF32.subarray(planar >> 2, (planar >> 2) + 2 * frames));
});
EM_JS(void, ClearWorklet, (), { Module.latchworkPage.clearSound(); });

}  // namespace

void PageSound::Audio(std::span<const std::int16_t> frames, std::uint32_t) {
  buffer_.Push(frames);
}

void PageSound::Pump() {
  const std::uint64_t low = long_queue_ ? kLongQueueLowFrames : kQueueLowFrames;
  while (sent_frames_ - std::min(sent_frames_, worklet_played_) < low) {
    // While paused the buffer plays silence without taking from the ring, so that is sent too.
    const std::uint64_t held = buffer_.frames_held();
    const std::uint64_t frames = buffer_.paused() ? kChunkFrames : std::min(held, kChunkFrames);
    if (frames == 0) return;
    chunk_.resize(frames * host::kAudioChannels);
    const std::uint64_t before = buffer_.frames_played();
    buffer_.Pull(chunk_);
    sent_.push_back({sent_frames_, frames, before, buffer_.frames_played() - before});
    sent_frames_ += frames;
    planar_.resize(2 * frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
      planar_[i] = chunk_[2 * i] * (1.0f / 32768);
      planar_[frames + i] = chunk_[2 * i + 1] * (1.0f / 32768);
    }
    SendToWorklet(planar_.data(), static_cast<int>(frames));
  }
}

void PageSound::Played(std::uint64_t frames) {
  worklet_played_ = frames;
  // The chunks the listener is still in, by the page's clock, stay.
  const std::uint64_t behind = std::min(frames, worklet_heard_);
  while (sent_.size() > 1 && sent_[1].first <= behind) sent_.pop_front();
}

void PageSound::HeardAt(double worklet_frames) {
  worklet_heard_ = worklet_frames > 0 ? static_cast<std::uint64_t>(std::floor(worklet_frames)) : 0;
}

// Within a chunk the buffer's frames are taken as heard evenly over its length.
std::uint64_t PageSound::HeardFrames() const {
  const std::uint64_t at = std::min(worklet_heard_, sent_frames_);
  for (auto chunk = sent_.rbegin(); chunk != sent_.rend(); ++chunk) {
    if (chunk->first > at) continue;
    const std::uint64_t into = std::min(at - chunk->first, chunk->frames);
    return chunk->played_before + chunk->played_by * into / chunk->frames;
  }
  return sent_.empty() ? buffer_.frames_played() : sent_.front().played_before;
}

pc::Nanos PageSound::Now() {
  const std::uint64_t heard = HeardFrames();
  const std::uint64_t since_base = heard > base_frames_ ? heard - base_frames_ : 0;
  // Never back: a chunk's estimate may run a little ahead of the next report.
  last_now_ = std::max(last_now_, base_ns_ + since_base * pc::kNanosPerSecond / host::kAudioRateHz);
  return last_now_;
}

void PageSound::Rebase(pc::Nanos t) {
  base_frames_ = buffer_.frames_played();
  base_ns_ = t;
  last_now_ = t;
}

void PageSound::Step(pc::Nanos by) {
  buffer_.Skip(host::AudioFramesUntil(by));
}

void PageSound::Flush() {
  buffer_.Flush();
  ClearWorklet();
  sent_.clear();
  sent_frames_ = 0;
  worklet_played_ = 0;
  worklet_heard_ = 0;
}

}  // namespace web
