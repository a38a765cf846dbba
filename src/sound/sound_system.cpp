#include "sound/sound_system.h"

namespace sound {

SoundSystem::SoundSystem(pc::Machine& machine, pc::Runtime& runtime, ModuleBlocks module,
                         HandlerAddresses handlers)
    : m_(machine),
      runtime_(runtime),
      handlers_(handlers),
      gus_(machine),
      sequencer_(machine, gus_, song_),
      loader_(machine, gus_, song_, module),
      timer_(machine, gus_, song_, sequencer_, handlers.tick),
      service_(machine, gus_, song_, loader_, timer_) {
  pc::Cpu& cpu = machine.cpu();
  cpu.Register(handlers.service, [this](pc::Regs& r) { service_.SoundServiceHandler(r); });
  cpu.Register(handlers.tick, [this](pc::Regs& r) { timer_.TickHandler(r); });
}

// The handlers' code goes with the system. A program that ends with the song still on the timer
// gets the timer back first; a vector still pointing here is then a fault the machine reports,
// not a call into a dead object.
SoundSystem::~SoundSystem() {
  if (timer_.hooked()) timer_.SoundStop();
  m_.cpu().Unregister(handlers_.service);
  m_.cpu().Unregister(handlers_.tick);
}

}  // namespace sound
