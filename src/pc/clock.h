// Virtual time. The machine's clock is the only clock there is: devices schedule timers on it and
// never read a wall clock, so every run is the same run, nanosecond for nanosecond.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace pc {

using Nanos = std::uint64_t;
// Wide enough for tick counts times periods in nanoseconds.
__extension__ typedef unsigned __int128 Uint128;

inline constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
inline constexpr Nanos kNanosPerSecond = 1'000'000'000;

// One ISA I/O cycle: every port access costs this much, native code costs nothing.
inline constexpr Nanos kIoCycleNs = 1000;

// The time of tick n of a source running at hz_num / hz_den ticks per second, counted from t0,
// rounded up to the nanosecond so that tick n never fires early.
inline Nanos TickTime(Nanos t0, std::uint64_t n, std::uint64_t period_num,
                      std::uint64_t period_den) {
  // period = period_num / period_den nanoseconds
  Uint128 t = static_cast<Uint128>(n) * period_num;
  return t0 + static_cast<Nanos>((t + period_den - 1) / period_den);
}

class Clock;

// What firing a timer can do to a program waiting on a port.
enum class TimerReach : std::uint8_t {
  // It may raise an interrupt, or change what a port answers in a way no device foretells.
  kLoud,
  // It raises no interrupt, and whatever it changes in a port's answer the port's device names
  // ahead (IoDevice::ReadStableUntil): a wait loop may pass it in the same step.
  kQuiet,
};

// A timer owned by a device. When the clock reaches `due`, the callback runs with that due time;
// it may schedule the timer again.
class Timer {
 public:
  explicit Timer(std::function<void(Nanos due)> on_due, TimerReach reach = TimerReach::kLoud)
      : on_due_(std::move(on_due)), reach_(reach) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  Nanos due() const { return due_; }

 private:
  friend class Clock;
  std::function<void(Nanos)> on_due_;
  Nanos due_ = kNever;
  TimerReach reach_;
};

class Clock {
 public:
  Nanos now() const { return now_; }
  // No timer falls due before this time; it may come earlier than the one that will.
  Nanos next_due() const { return next_due_; }
  // When the next loud timer falls due.
  Nanos NextLoudDue() const;
  // When the next timer other than `timer` falls due.
  Nanos NextDueOtherThan(const Timer& timer) const;

  // The hot path under every port access: one add and one compare unless a timer is due.
  void advance(Nanos dt) {
    now_ += dt;
    if (now_ >= next_due_) RunDue();
  }
  void advance_to(Nanos t) {
    if (t > now_) advance(t - now_);
  }

  void Add(Timer& timer);
  void Remove(Timer& timer);
  // Once per scan line at least, so it is short and inline.
  void Schedule(Timer& timer, Nanos at) {
    timer.due_ = at;
    if (at < next_due_) next_due_ = at;
  }
  void Cancel(Timer& timer);

 private:
  void RunDue();
  void Recompute();

  Nanos now_ = 0;
  Nanos next_due_ = kNever;
  std::vector<Timer*> timers_;
};

}  // namespace pc
