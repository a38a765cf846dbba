#include "web/worklet_out.h"

#include <emscripten.h>

namespace web {

namespace {

EM_JS(void, SendToWorklet, (const std::int16_t* samples, int count),
      { Module.latchworkPage.queueSound(HEAP16.subarray(samples >> 1, (samples >> 1) + count)); });

}  // namespace

void WorkletOut::Audio(std::span<const std::int16_t> frames, std::uint32_t) {
  SendToWorklet(frames.data(), static_cast<int>(frames.size()));
}

}  // namespace web
