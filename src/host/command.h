// The command's own room (host/): the use cases of `latchwork`, on the rooms below it.
//
// The `latchwork` command as a whole: its command line, then the exports or the session it asks
// for, and the one place where a fault (pc::Fault), or a system out of memory or threads during
// the run, is caught, said in one line and ended with exit code 1.
#pragma once

#include "host/core/stepped_run.h"

namespace host {

int RunCommand(int argc, const char* const* argv, const ProgramFactory& make_program);

}  // namespace host
