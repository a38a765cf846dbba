#include "host/stop_switch.h"

#include <csignal>

namespace host {

namespace {

StopSwitch* signal_target = nullptr;

void OnSignal(int) {
  if (signal_target != nullptr) signal_target->Request(StopReason::kSignal);
}

}  // namespace

void StopOnSignals(StopSwitch& stop) {
  signal_target = &stop;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace host
