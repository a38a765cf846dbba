// What every scene of the intro works with: its face of the machine, the runtime, the VGA layer,
// the asset catalogue, the sound system, and the driver's own buffers.
#pragma once

#include "assets/catalogue.h"
#include "pc/program_face.h"
#include "pc/runtime.h"
#include "sound/sound_system.h"
#include "vga/vga_layer.h"

namespace driver {

struct SceneContext {
  pc::ProgramFace& face;
  pc::Runtime& runtime;
  vga::VgaLayer& vga;
  const assets::Catalogue& catalogue;
  sound::SoundSystem& sound;
  pc::FarPtr work_buffer;    // 65536 bytes from the heap, the rotozoom's texture grid
  pc::FarPtr scene_palette;  // the palette a scene takes from its block
  pc::FarPtr fade_palette;   // the working copy of a fade
};

}  // namespace driver
