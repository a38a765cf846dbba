// latchwork: the intro in a window, or headless with its recordings, or its content exported.
#include <memory>

#include "driver/intro.h"
#include "host/command.h"
#include "host/files/standard_streams.h"

int main(int argc, char** argv) {
  // Before anything opens a file, so that none takes the number of a closed standard stream.
  if (!host::OpenClosedStandardStreams()) return 1;
  return host::RunCommand(argc, argv, [] { return std::make_unique<intro::Intro>(); });
}
