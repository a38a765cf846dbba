// latchwork: the intro in a window, or headless with its recordings, or its content exported.
#include <memory>

#include "driver/intro.h"
#include "host/command.h"

int main(int argc, char** argv) {
  return host::RunCommand(argc, argv, [] { return std::make_unique<intro::Intro>(); });
}
