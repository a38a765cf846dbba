#include "pc/clock.h"

#include <algorithm>

namespace pc {

void Clock::Add(Timer& timer) {
  timers_.push_back(&timer);
}

void Clock::Remove(Timer& timer) {
  std::erase(timers_, &timer);
  Recompute();
}

void Clock::Cancel(Timer& timer) {
  timer.due_ = kNever;
  Recompute();
}

Nanos Clock::NextLoudDue() const {
  Nanos due = kNever;
  for (const Timer* t : timers_) {
    if (t->reach_ == TimerReach::kLoud) due = std::min(due, t->due_);
  }
  return due;
}

Nanos Clock::NextDueOtherThan(const Timer& timer) const {
  Nanos due = kNever;
  for (const Timer* t : timers_) {
    if (t != &timer) due = std::min(due, t->due_);
  }
  return due;
}

void Clock::Recompute() {
  next_due_ = kNever;
  for (const Timer* t : timers_) next_due_ = std::min(next_due_, t->due_);
}

// Timers fire in the order of their due times (the earlier registered first on a tie), each seeing
// the machine as it stood at that moment: nothing that happens later has happened yet. The scan
// that finds nothing more due has found the next due time as well.
void Clock::RunDue() {
  for (;;) {
    Timer* first = nullptr;
    Nanos earliest = kNever;
    for (Timer* t : timers_) {
      if (t->due_ < earliest) {
        earliest = t->due_;
        first = t;
      }
    }
    if (first == nullptr || earliest > now_) {
      next_due_ = earliest;
      return;
    }
    first->due_ = kNever;
    first->on_due_(earliest);
  }
}

}  // namespace pc
