// A run driven a slice at a time by its front end: RunUntil runs the machine up to a machine time
// and comes back, so that a window's loop or a page's animation frames set the pace, with no loop
// or clock of the run's own.
#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "host/core/program_context.h"
#include "host/core/run.h"

namespace host {

using ProgramFactory = std::function<std::unique_ptr<pc::Program>()>;

class SteppedRun : private RunListener {
 public:
  // Before its start point a run is unseen and goes as fast as it can, but it still comes back
  // this often (in machine time), so that a front end stays awake through a long way there.
  static constexpr pc::Nanos kUnseenSliceNs = 500'000'000;

  // `listener` hears of the run's course as the run makes it; the run itself is not started
  // until the first RunUntil.
  SteppedRun(const RunSettings& settings, const ProgramFactory& make_program,
             const ProgramContextFactory& make_context, const StopSwitch& stop,
             RunListener& listener);
  // A run that has not ended is dropped: unwound at its next tick.
  ~SteppedRun() override;

  // Runs until the run has started and its clock has reached `until`, or for kUnseenSliceNs
  // before it has started. False once the run is over (its program and any last screen done).
  bool RunUntil(pc::Nanos until);

  Run& run() { return run_; }
  bool over() const { return context_->finished(); }
  int exit_code() const { return exit_code_; }
  // What the program's run threw, if anything; rethrown by the front end.
  std::exception_ptr failure() const { return failure_; }

 private:
  void RunStarted(pc::Machine& machine, pc::Nanos time) override;
  void ProgramEnded(pc::Machine& machine) override;
  void Tick(pc::Nanos now) override;

  RunListener& listener_;
  Run run_;
  std::unique_ptr<pc::Program> program_;
  std::unique_ptr<ProgramContext> context_;
  pc::Nanos until_ = 0;
  pc::Nanos unseen_until_ = 0;
  int exit_code_ = 0;
  std::exception_ptr failure_;
};

}  // namespace host
