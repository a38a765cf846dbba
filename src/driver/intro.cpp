#include "driver/intro.h"

#include "driver/main_sequence.h"
#include "sound/sound_system.h"
#include "vga/vga_layer.h"

namespace intro {

void Intro::Build(pc::ProgramImage& image) {
  sound_service_code_ = image.AddCode("SoundServiceHandler");
  tick_handler_code_ = image.AddCode("TickHandler");
  catalogue_.Declare(image);
  scene_palette_ = image.AddZeroed("ScenePalette", 768);
  fade_palette_ = image.AddZeroed("FadePalette", 768);
  install_word_ = image.AddZeroed("InstallWord", 2);
  detect_word_ = image.AddZeroed("DetectWord", 2);
  module_name_ = image.AddZeroed("ModuleName", 256);
  reserved_area_ = image.AddZeroed("ReservedArea", 12);
}

void Intro::Main(pc::Runtime& runtime) {
  const pc::Routine routine(runtime.face(), "Main");
  pc::ProgramFace& face = runtime.face();
  const pc::ProgramImage& image = runtime.image();
  catalogue_.Bind(image);

  vga::VgaLayer vga(face);
  sound::SoundSystem sound(face, runtime,
                           {catalogue_.ModuleSongBlock(), catalogue_.ModuleSampleBlock()},
                           {image.Address(sound_service_code_), image.Address(tick_handler_code_)});

  // The units' initialisation, in the order they are linked.
  vga.Init();
  sound.SoundInit();

  driver::SceneContext ctx{face,
                           runtime,
                           vga,
                           catalogue_,
                           sound,
                           {},
                           image.Address(scene_palette_),
                           image.Address(fade_palette_)};
  const driver::MusicControlData music{image.Address(install_word_), image.Address(detect_word_),
                                       image.Address(module_name_), image.Address(reserved_area_)};
  try {
    if (body_) {
      body_(ctx, music);
    } else {
      driver::MainSequence(ctx, music);
    }
  } catch (...) {
    // The program is being left early (DOS's exit, the host's stop). What the sound system does
    // as it goes down is Main's, not that of a routine already unwound.
    routine.Resume();
    throw;
  }
}

}  // namespace intro
