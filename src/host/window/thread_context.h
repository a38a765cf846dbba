// A program's context on a thread of its own, run strictly in turn with the thread that resumes
// it: only one of the two is ever running, so the run needs no locks of its own and behaves
// exactly as a fiber in a page would.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "host/core/program_context.h"

namespace host {

class ThreadContext : public ProgramContext {
 public:
  explicit ThreadContext(std::function<void()> body);
  ~ThreadContext() override;  // the body must have finished

  void Resume() override;
  void Yield() override;
  bool finished() const override;

  static std::unique_ptr<ProgramContext> Make(std::function<void()> body) {
    return std::make_unique<ThreadContext>(std::move(body));
  }

 private:
  std::function<void()> body_;
  mutable std::mutex mutex_;
  std::condition_variable turn_;
  bool body_turn_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace host
