#include "host/files/signal_watch.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace host {

namespace {

std::atomic<StopSwitch*> signal_target{nullptr};
std::atomic<pid_t> watching_process{0};

// The kernel sends SIGPIPE and SIGXFSZ to the thread whose write met a reader gone or the
// file-size limit, as if from the process itself; that write then fails (EPIPE, EFBIG) and
// fails its output, which is all the signal means.
bool AnswersOurOwnWrite(int signal_number, const siginfo_t* info) {
  return (signal_number == SIGPIPE || signal_number == SIGXFSZ) && info != nullptr &&
         info->si_code == SI_USER && info->si_pid == watching_process.load();
}

void OnStopSignal(int signal_number, siginfo_t* info, void*) {
  if (AnswersOurOwnWrite(signal_number, info)) return;
  if (StopSwitch* stop = signal_target.load()) stop->Interrupt(signal_number);
}

}  // namespace

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
  return set;
}

SignalWatch::SignalWatch(StopSwitch& stop) {
  watching_process.store(::getpid());
  signal_target.store(&stop);
  struct sigaction action {};
  action.sa_sigaction = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in a system call on this thread returns at once and sees the switch.
  action.sa_flags = SA_SIGINFO;
  const sigset_t set = StopSignalSet();
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&set, s) != 1) continue;
    Previous previous{s, {}};
    if (sigaction(s, nullptr, &previous.action) != 0) continue;
    // Whoever started us chose that this signal should not end us (nohup, trap '' INT).
    if (previous.action.sa_handler == SIG_IGN) continue;
    if (sigaction(s, &action, nullptr) == 0) previous_.push_back(previous);
  }
}

SignalWatch::~SignalWatch() {
  for (const Previous& p : previous_) sigaction(p.signal_number, &p.action, nullptr);
  signal_target.store(nullptr);
}

HeldSignals::HeldSignals() {
  const sigset_t set = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

HeldSignals::~HeldSignals() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

std::string SignalName(int signal_number) {
  const char* abbreviation = sigabbrev_np(signal_number);
  if (abbreviation != nullptr) return std::string("SIG") + abbreviation;
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) {
    return "SIGRTMIN+" + std::to_string(signal_number - SIGRTMIN);
  }
  return "signal " + std::to_string(signal_number);
}

}  // namespace host
