// Why a run ends before its program does. Set from a signal handler or from the window's thread,
// looked at by the machine's thread at its clock's events, where the run leaves the program, and
// by every wait on an output, which gives up once the run is abandoned.
#pragma once

#include <atomic>

namespace host {

// kLastScreenClosed: the window was closed on the screen the program left, after its end; the
// run is complete.
enum class StopReason : int {
  kNone,
  kSignal,
  kWindowClosed,
  kFrameLimit,
  kDisplayLost,
  kLastScreenClosed,
  kQuit,     // the viewer's Escape, or its window closed: what was recorded is kept
  kDropped,  // a run given up for another (a jump), nothing of it to keep
  // An output can no longer be made (its encoder ended early): the run ends, and the output's
  // completion says why.
  kOutputFailed,
};

class StopSwitch {
 public:
  void Request(StopReason reason) {
    int none = static_cast<int>(StopReason::kNone);
    requested_.compare_exchange_strong(none, static_cast<int>(reason));
  }
  StopReason requested() const { return static_cast<StopReason>(requested_.load()); }

  // From a signal handler. A signal interrupts whatever else was asked before it: a run that
  // reached its frame limit and is finishing its outputs is still thrown away.
  void Interrupt(int signal_number) {
    interrupting_signal_.store(signal_number);
    Request(StopReason::kSignal);
  }
  int interrupting_signal() const { return interrupting_signal_.load(); }

  // What the run wrote is to be thrown away: no output is worth waiting for any more.
  bool abandoned() const {
    const StopReason reason = requested();
    return interrupting_signal() != 0 || reason == StopReason::kWindowClosed ||
           reason == StopReason::kDisplayLost;
  }

  // On the machine's thread, at a clock event: true the first time a stop is found asked for,
  // and never again, so that what the run does on its way out (the program's own clean-up) is
  // not stopped a second time.
  bool TakeStop() {
    if (requested() == StopReason::kNone || leaving_) return false;
    leaving_ = true;
    return true;
  }
  // Once the run is leaving, the frames and sound it still makes are not passed on.
  bool leaving() const { return leaving_; }

 private:
  static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
  std::atomic<int> requested_{static_cast<int>(StopReason::kNone)};
  std::atomic<int> interrupting_signal_{0};
  bool leaving_ = false;
};

}  // namespace host
