// The intro in the window: the viewer's run driven from the window's loop, its sound on the
// sound device, its recordings (a WAV beside the window) kept when the user quits.
#pragma once

#include <memory>

#include "host/core/run.h"
#include "host/core/stop_switch.h"
#include "host/options.h"
#include "host/recordings/recordings.h"
#include "host/session.h"
#include "host/window/window.h"

namespace host {

// How a run came out, besides its exit code.
struct RunOutcome {
  bool program_ended = false;  // the program reached its own end
  bool started = false;        // the run reached the point from which it is recorded
  std::uint64_t last_frame_shown = 0;
};

int RunInWindow(std::unique_ptr<Window> window, const Options& o, const RunSettings& settings,
                const ProgramFactory& make_program, StopSwitch& stop, Recordings& recordings,
                const SessionHooks& hooks, RunOutcome& outcome);

}  // namespace host
