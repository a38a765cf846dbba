// Every signal that would end the process only ever flips the stop switch; the run then unwinds
// and removes what it wrote. A signal that was ignored when the program started (nohup, a
// shell's `trap '' INT`, a background job) stays ignored. SIGPIPE and SIGXFSZ that the kernel
// sends for one of our own writes (a reader gone away, the file-size limit) leave that write to
// fail on its own, which fails only its output; sent by anyone else they stop the run too.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "host/core/stop_switch.h"

namespace host {

// The signals, real-time ones aside, whose default is to end the process and that can be caught.
// Faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT) are not among them: a
// handler that returned would only meet the fault again.
inline constexpr int kStopSignals[] = {SIGINT,  SIGTERM,   SIGHUP,    SIGQUIT, SIGUSR1,
                                       SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGIO,
                                       SIGPWR,  SIGSTKFLT, SIGXCPU,   SIGPIPE, SIGXFSZ};

// kStopSignals and every real-time signal (SIGRTMIN to SIGRTMAX).
sigset_t StopSignalSet();

// For the life of a session; the dispositions found are restored afterwards.
class SignalWatch {
 public:
  explicit SignalWatch(StopSwitch& stop);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  struct Previous {
    int signal_number;
    struct sigaction action;
  };
  std::vector<Previous> previous_;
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
