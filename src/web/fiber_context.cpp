#include "web/fiber_context.h"

#include <cstdint>

namespace web {

namespace {
// The program's deepest call chains (a scene inside the sound service inside a timer interrupt)
// take a few kilobytes; the unwound frames somewhat more.
constexpr std::size_t kStackBytes = 1 << 20;
constexpr std::size_t kUnwoundBytes = 1 << 17;
}  // namespace

FiberContext::FiberContext(std::function<void()> body)
    : body_(std::move(body)),
      stack_(kStackBytes),
      body_unwound_(kUnwoundBytes),
      page_unwound_(kUnwoundBytes) {
  // The code compiled for the stack takes its pointer to be 16-byte aligned at the top.
  auto base = reinterpret_cast<std::uintptr_t>(stack_.data());
  const std::uintptr_t aligned = (base + 15) & ~std::uintptr_t{15};
  const std::size_t usable = (stack_.size() - (aligned - base)) & ~std::size_t{15};
  emscripten_fiber_init(&body_fiber_, &FiberContext::Enter, this, reinterpret_cast<void*>(aligned),
                        usable, body_unwound_.data(), body_unwound_.size());
}

void FiberContext::Enter(void* self) {
  auto& context = *static_cast<FiberContext*>(self);
  context.body_();
  context.finished_ = true;
  // A fiber may not return: the page's side goes on for good.
  emscripten_fiber_swap(&context.body_fiber_, &context.page_fiber_);
}

void FiberContext::Resume() {
  if (finished_) return;
  emscripten_fiber_init_from_current_context(&page_fiber_, page_unwound_.data(),
                                             page_unwound_.size());
  emscripten_fiber_swap(&page_fiber_, &body_fiber_);
}

void FiberContext::Yield() {
  emscripten_fiber_swap(&body_fiber_, &page_fiber_);
}

}  // namespace web
