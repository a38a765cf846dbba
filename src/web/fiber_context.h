// The program's context in the page: a fiber with a stack of its own, which the page's script
// runs in turn with its own code, a slice at a time. The browser has one thread for the page, so
// the program's stack is unwound at each yield and rewound at each resume (Asyncify).
#pragma once

#include <emscripten/fiber.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/core/program_context.h"

namespace web {

class FiberContext : public host::ProgramContext {
 public:
  explicit FiberContext(std::function<void()> body);
  FiberContext(const FiberContext&) = delete;
  FiberContext& operator=(const FiberContext&) = delete;

  void Resume() override;
  void Yield() override;
  bool finished() const override { return finished_; }

  static std::unique_ptr<host::ProgramContext> Make(std::function<void()> body) {
    return std::make_unique<FiberContext>(std::move(body));
  }

 private:
  static void Enter(void* self);

  std::function<void()> body_;
  // The program's native code runs on this stack; the unwound frames of each side wait in
  // their own buffer.
  std::vector<char> stack_;
  std::vector<char> body_unwound_;
  std::vector<char> page_unwound_;
  emscripten_fiber_t body_fiber_{};
  emscripten_fiber_t page_fiber_{};
  bool finished_ = false;
};

}  // namespace web
