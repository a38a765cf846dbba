// The signals that end a run (SIGINT, SIGTERM, SIGHUP) only ever flip the stop switch; the run
// then unwinds and removes what it wrote. SIGPIPE is ignored: a reader that goes away shows as a
// failed write on that output, never as the sudden end of the process.
#pragma once

#include <signal.h>

#include <string>

#include "host/core/stop_switch.h"

namespace host {

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// For the life of a session; the dispositions found are restored afterwards.
class SignalWatch {
 public:
  explicit SignalWatch(StopSwitch& stop);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  struct sigaction previous_[std::size(kStopSignals)];
  struct sigaction previous_pipe_;
};

// Holds the stop signals off the calling thread while it lives: they stay pending and arrive
// when it ends.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// "SIGINT", "SIGTERM", ...
std::string SignalName(int signal_number);

}  // namespace host
