// Runs a part of the intro on a fresh machine, with the intro's own image loaded and its units
// initialised, in place of the main sequence.
#pragma once

#include <functional>
#include <string>

#include "driver/intro.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace testing_support {

struct IntroRun {
  int exit_code = 0;
  std::string standard_output;
};

inline IntroRun RunIntroPart(pc::Machine& machine, intro::Intro::Body body) {
  IntroRun run;
  machine.dos().SetStandardOutput(
      [&](std::span<const std::uint8_t> b) { run.standard_output.append(b.begin(), b.end()); });
  intro::Intro program;
  if (body) program.SetBody(std::move(body));
  pc::Runtime runtime(machine);
  run.exit_code = runtime.Execute(program).exit_code;
  return run;
}

}  // namespace testing_support
