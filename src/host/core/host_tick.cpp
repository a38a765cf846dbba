#include "host/core/host_tick.h"

namespace host {

HostTick::HostTick(pc::Machine& machine, std::function<void(pc::Nanos now)> work)
    : clock_(machine.clock()),
      work_(std::move(work)),
      // Quiet: what the host does on its tick (sound collected, keys into the BIOS's buffer, a
      // pause for the real world) raises no interrupt and changes no port's answer.
      timer_(
          [this](pc::Nanos due) {
            // Scheduled before the work runs: the work may unwind the run.
            clock_.Schedule(timer_, due + kHostTickNs);
            work_(due);
          },
          pc::TimerReach::kQuiet) {
  clock_.Add(timer_);
  clock_.Schedule(timer_, clock_.now() + kHostTickNs);
}

HostTick::~HostTick() {
  clock_.Remove(timer_);
}

}  // namespace host
