#include "sound/sound_system.h"

namespace sound {

SoundSystem::SoundSystem(pc::ProgramFace& face, pc::Runtime& runtime, ModuleBlocks module,
                         HandlerAddresses handlers)
    : face_(face),
      runtime_(runtime),
      handlers_(handlers),
      gus_(face),
      sequencer_(face, gus_, song_),
      loader_(face, gus_, song_, module),
      timer_(face, gus_, song_, sequencer_, handlers.tick),
      service_(face, gus_, song_, loader_, timer_) {
  face.RegisterHandler(handlers.service, [this](pc::Regs& r) { service_.SoundServiceHandler(r); });
  face.RegisterHandler(handlers.tick, [this](pc::Regs& r) { timer_.TickHandler(r); });
}

// The handlers' code goes with the system. A program that ends with the song still on the timer
// gets the timer back first; a vector still pointing here is then a fault the machine reports,
// not a call into a dead object.
SoundSystem::~SoundSystem() {
  if (timer_.hooked()) timer_.SoundStop();
  face_.UnregisterHandler(handlers_.service);
  face_.UnregisterHandler(handlers_.tick);
}

}  // namespace sound
