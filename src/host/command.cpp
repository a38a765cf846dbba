#include "host/command.h"

#include <cstdio>

#include "host/asset_export.h"
#include "host/options.h"
#include "host/session.h"
#include "pc/fault.h"

namespace host {

int RunCommand(int argc, const char* const* argv, const ProgramFactory& make_program) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (!parsed.options) {
    std::fputs(parsed.standard_output.c_str(), stdout);
    std::fputs(parsed.standard_error.c_str(), stderr);
    return parsed.exit_code;
  }
  const Options& options = *parsed.options;
  try {
    if (options.exports_content()) return RunExports(options);
    return RunSession(options, make_program);
  } catch (const pc::Fault& fault) {
    // Whatever the run was writing went with the stack on the way here.
    std::fprintf(stderr, "latchwork: the machine stopped: %s\n", fault.what());
    return kExitFailure;
  }
}

}  // namespace host
