#include "host/core/stepped_run.h"

namespace host {

SteppedRun::SteppedRun(const RunSettings& settings, const ProgramFactory& make_program,
                       const ProgramContextFactory& make_context, const StopSwitch& stop,
                       RunListener& listener)
    : listener_(listener), run_(settings, stop, *this), program_(make_program()) {
  context_ = make_context([this] {
    try {
      exit_code_ = run_.Execute(*program_);
    } catch (...) {
      failure_ = std::current_exception();
    }
  });
}

SteppedRun::~SteppedRun() {
  if (context_->finished()) return;
  run_.Drop();
  while (!context_->finished()) context_->Resume();
}

bool SteppedRun::RunUntil(pc::Nanos until) {
  if (context_->finished()) return false;
  // The machine stops only at its ticks, so it goes on only when it is behind.
  if (run_.started() && run_.machine().clock().now() >= until) return true;
  until_ = until;
  unseen_until_ = run_.machine().clock().now() + kUnseenSliceNs;
  context_->Resume();
  return !context_->finished();
}

void SteppedRun::RunStarted(pc::Machine& machine, pc::Nanos time) {
  listener_.RunStarted(machine, time);
  // The front end's clock goes on from here now: back to it at the next tick, for a new `until`.
  until_ = 0;
}

void SteppedRun::ProgramEnded(pc::Machine& machine) {
  listener_.ProgramEnded(machine);
}

void SteppedRun::Tick(pc::Nanos now) {
  listener_.Tick(now);
  // Until the start point the run goes as fast as it can, unseen, but not for ever at a time.
  if (now >= (run_.started() ? until_ : unseen_until_)) context_->Yield();
}

}  // namespace host
