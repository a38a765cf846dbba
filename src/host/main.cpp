// latchwork: the intro in a window, or headless with its recordings, or its content exported.
#include <cstdio>
#include <memory>

#include "driver/intro.h"
#include "host/asset_export.h"
#include "host/options.h"
#include "host/session.h"

int main(int argc, char** argv) {
  const host::ParsedCommandLine parsed = host::ParseCommandLine(argc, argv);
  if (!parsed.options) {
    std::fputs(parsed.standard_output.c_str(), stdout);
    std::fputs(parsed.standard_error.c_str(), stderr);
    return parsed.exit_code;
  }
  const host::Options& options = *parsed.options;
  if (options.exports_content()) return host::RunExports(options);
  return host::RunSession(options, [] { return std::make_unique<intro::Intro>(); });
}
