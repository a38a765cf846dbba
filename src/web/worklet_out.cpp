#include "web/worklet_out.h"

#include <emscripten.h>

namespace web {

namespace {

EM_JS(void, SendToWorklet, (const std::int16_t* samples, int count),
      { Module.latchworkPage.queueSound(HEAP16.subarray(samples >> 1, (samples >> 1) + count)); });

// About 23 ms: a quarter of what the machine runs ahead of the listener.
constexpr std::size_t kChunkSamples = 2 * 1024;

}  // namespace

void WorkletOut::Audio(std::span<const std::int16_t> frames, std::uint32_t) {
  held_.insert(held_.end(), frames.begin(), frames.end());
  if (held_.size() >= kChunkSamples) Flush();
}

void WorkletOut::Flush() {
  if (held_.empty()) return;
  SendToWorklet(held_.data(), static_cast<int>(held_.size()));
  held_.clear();
}

}  // namespace web
