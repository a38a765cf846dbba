#include "host/core/presentation.h"

namespace host {

pc::Nanos WallClockPresentation::NowLocked(std::chrono::steady_clock::time_point now) {
  if (paused_at_) return *paused_at_;
  if (!start_) start_ = now;
  return static_cast<pc::Nanos>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now - *start_).count());
}

pc::Nanos WallClockPresentation::Now() {
  std::lock_guard lock(mutex_);
  return NowLocked(std::chrono::steady_clock::now());
}

void WallClockPresentation::Rebase(pc::Nanos t) {
  std::lock_guard lock(mutex_);
  start_ = std::chrono::steady_clock::now() - std::chrono::nanoseconds(t);
  if (paused_at_) paused_at_ = t;
}

void WallClockPresentation::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (paused && !paused_at_) {
    paused_at_ = NowLocked(now);
  } else if (!paused && paused_at_) {
    start_ = now - std::chrono::nanoseconds(*paused_at_);
    paused_at_.reset();
  }
}

void WallClockPresentation::Step(pc::Nanos by) {
  std::lock_guard lock(mutex_);
  if (paused_at_) *paused_at_ += by;
}

}  // namespace host
