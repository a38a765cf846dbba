#include "host/command.h"

#include <cstdio>
#include <new>
#include <system_error>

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
  // Whatever the run was writing went with the stack on the way to each of these.
  try {
    if (options.exports_content()) return RunExports(options);
    return RunSession(options, make_program);
  } catch (const pc::Fault& fault) {
    std::fprintf(stderr, "latchwork: the machine stopped: %s\n", fault.what());
  } catch (const std::bad_alloc&) {
    std::fputs("latchwork: out of memory; nothing was kept\n", stderr);
  } catch (const std::system_error& e) {
    // A thread or another resource the system would not give.
    std::fprintf(stderr, "latchwork: %s; nothing was kept\n", e.code().message().c_str());
  }
  return kExitFailure;
}

}  // namespace host
