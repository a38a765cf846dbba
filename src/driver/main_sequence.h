// The control flow of the whole intro, from the work buffer to the end screen.
#pragma once

#include "driver/music_control.h"
#include "driver/scene_context.h"

namespace driver {

inline constexpr std::uint16_t kWorkBufferRequest = 65535;

// Runs steps 4 to 16 of the intro: everything after the units' initialisation. Returns normally;
// the caller ends the program with exit code 0.
void MainSequence(SceneContext& ctx, const MusicControlData& music);

}  // namespace driver
