#include "driver/intro.h"

namespace intro {

void Intro::Build(pc::ProgramImage&) {}

void Intro::Main(pc::Runtime&) {}

}  // namespace intro
