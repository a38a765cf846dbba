// Short runs of the program on a machine of the asked kind, unseen and recording nothing, that
// tell the session before the real run what that run would meet: whether the program loads,
// from how much memory it loads or gets going, and the frame a start point lands on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/core/stepped_run.h"
#include "host/options.h"

namespace host {

pc::MachineConfig MachineConfigFor(const Options& o);

// Loads the program into a machine of the asked size, up to its entry.
bool ProgramLoads(const Options& o, const ProgramFactory& make_program, std::string& error);
// The least conventional memory the program loads in.
std::uint32_t LeastMemoryThatLoads(Options o, const ProgramFactory& make_program);

// Runs the program from power-on until `start` begins and stops it there: the frame it begins
// at, or none when the program ends before it (or `stop` is asked for).
std::optional<std::uint64_t> FrameOfStart(const Options& o, const StartPoint& start,
                                          const ProgramFactory& make_program,
                                          const StopSwitch& stop);
// The least conventional memory with which the program gets to `start`; 0 if not even 640 KB
// will do.
std::uint32_t LeastMemoryThatReaches(Options o, const StartPoint& start,
                                     const ProgramFactory& make_program, const StopSwitch& stop);

}  // namespace host
