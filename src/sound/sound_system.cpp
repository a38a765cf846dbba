#include "sound/sound_system.h"

namespace sound {

SoundSystem::SoundSystem(pc::Machine& machine, pc::Runtime& runtime, ModuleBlocks module,
                         HandlerAddresses handlers)
    : m_(machine), runtime_(runtime), module_(module), handlers_(handlers) {}

void SoundSystem::SoundInit() {}
void SoundSystem::SoundOutputOn() {}
void SoundSystem::SoundStart() {}
void SoundSystem::SoundStop() {}
void SoundSystem::PlayNextRow() {}

}  // namespace sound
