// The sound system: the module player behind the sound service interrupt. (First cut: the
// interface the driver calls; the player itself comes next.)
#pragma once

#include "pc/machine.h"
#include "pc/runtime.h"

namespace sound {

// Where the embedded module lies in memory.
struct ModuleBlocks {
  pc::FarPtr song;     // header and patterns
  pc::FarPtr samples;  // sample data
};

// Code addresses of the system's two interrupt handlers, inside the program image.
struct HandlerAddresses {
  pc::FarPtr service;  // vector 68h
  pc::FarPtr tick;     // vector 8, while the song runs on the timer
};

class SoundSystem {
 public:
  SoundSystem(pc::Machine& machine, pc::Runtime& runtime, ModuleBlocks module,
              HandlerAddresses handlers);

  // At start-up: vector 68h saved and pointed at the service; put back at termination.
  void SoundInit();

  void SoundOutputOn();
  void SoundStart();
  void SoundStop();
  void PlayNextRow();

 private:
  pc::Machine& m_;
  pc::Runtime& runtime_;
  ModuleBlocks module_;
  HandlerAddresses handlers_;
};

}  // namespace sound
