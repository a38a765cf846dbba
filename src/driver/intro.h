// The intro as a DOS program: its image (the asset blocks and the variables handed out as far
// pointers), the units' initialisation and the main sequence.
#pragma once

#include "pc/runtime.h"

namespace intro {

class Intro : public pc::Program {
 public:
  void Build(pc::ProgramImage& image) override;
  void Main(pc::Runtime& runtime) override;
};

}  // namespace intro
