#include <cstdio>

#include "host/options.h"

int main(int argc, char** argv) {
  const host::ParsedCommandLine parsed = host::ParseCommandLine(argc, argv);
  if (!parsed.options) {
    std::fputs(parsed.standard_output.c_str(), stdout);
    std::fputs(parsed.standard_error.c_str(), stderr);
    return parsed.exit_code;
  }
  return 0;
}
