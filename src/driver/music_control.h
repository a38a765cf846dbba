// Starting and stopping the music, through the sound service interrupt.
#pragma once

#include "driver/scene_context.h"

namespace driver {

// The driver's variables that the service is handed by far pointer.
struct MusicControlData {
  pc::FarPtr install_word;   // 16-bit
  pc::FarPtr detect_word;    // 16-bit
  pc::FarPtr module_name;    // length byte and 255 characters
  pc::FarPtr reserved_area;  // 12 bytes
};

void ProbeCard(SceneContext& ctx, const MusicControlData& data);
void StartMusic(SceneContext& ctx, const MusicControlData& data);
void StopMusic(SceneContext& ctx, const MusicControlData& data);

}  // namespace driver
