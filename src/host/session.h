// One run of a program on a fresh machine, as the command line asked for it: in the window or
// headless, with its recordings, ending in the exit code `latchwork` returns.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/core/frame_slot.h"
#include "host/core/stepped_run.h"
#include "host/options.h"
#include "pc/dos.h"
#include "pc/runtime.h"

namespace host {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitInterrupted = 130;

struct SessionHooks {
  // Where the program's standard output goes; the process's own standard output if empty.
  // Called on the machine's thread (in the window, a thread that runs in turn with the window's).
  pc::Dos::OutputSink standard_output;
  // Runs on the window's thread once the window is open, before the run has begun.
  std::function<void()> window_opened;
  // Runs on the window's thread for each frame the window puts up, with the picture it put up
  // (the frame scaled to the window's screen area).
  std::function<void(const ShownFrame&, const std::vector<std::uint8_t>&)> frame_shown;
  // Runs on the window's thread at the end of each turn of its loop.
  std::function<void(const WindowTurn&)> window_turned;
};

int RunSession(const Options& options, const ProgramFactory& make_program,
               const SessionHooks& hooks = {});

}  // namespace host
