/*
 * A flag under one mutex passes the turn between two threads. Resume starts the body's thread on
 * first use, sets the flag and sleeps until Yield or the body's return clears it. Once finished,
 * Resume returns at once.
 */
#include "host/window/thread_context.h"

namespace host {

ThreadContext::ThreadContext(std::function<void()> body) : body_(std::move(body)) {}

ThreadContext::~ThreadContext() {
  if (thread_.joinable()) thread_.join();
}

void ThreadContext::Resume() {
  std::unique_lock lock(mutex_);
  if (finished_) return;
  body_turn_ = true;
  if (!thread_.joinable()) {
    thread_ = std::thread([this] {
      {
        std::unique_lock wait(mutex_);
        turn_.wait(wait, [this] { return body_turn_; });
      }
      body_();
      std::lock_guard done(mutex_);
      finished_ = true;
      body_turn_ = false;
      turn_.notify_all();
    });
  }
  turn_.notify_all();
  // Waiting releases the mutex, which the body's thread must take before it can see its turn.
  turn_.wait(lock, [this] { return !body_turn_; });
}

void ThreadContext::Yield() {
  std::unique_lock lock(mutex_);
  body_turn_ = false;
  turn_.notify_all();
  turn_.wait(lock, [this] { return body_turn_; });
}

bool ThreadContext::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

}  // namespace host
