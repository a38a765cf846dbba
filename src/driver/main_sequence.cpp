#include "driver/main_sequence.h"

#include "driver/end_screen.h"
#include "driver/lens_scene.h"
#include "driver/plasma_scene.h"
#include "driver/rotozoom_scene.h"
#include "driver/scenes.h"
#include "driver/scroller_scene.h"

namespace driver {

void MainSequence(SceneContext& ctx, const MusicControlData& music) {
  const pc::Routine routine(ctx.face, "MainSequence");
  pc::Runtime& rt = ctx.runtime;

  // The heap rounds the request up to whole 8-byte units: the block spans 65536 bytes, of which
  // the first 65535 are cleared. A heap that cannot give it ends the program right here.
  ctx.work_buffer = rt.GetMem(kWorkBufferRequest);
  rt.FillChar(ctx.work_buffer, kWorkBufferRequest, 0);

  StartMusic(ctx, music);
  ctx.vga.SetMode13();

  ctx.face.Mark(kRotozoomScene);
  RotozoomScene(ctx);
  ctx.face.Mark(kPlasmaScene);
  PlasmaScene(ctx);

  // The last plasma frame becomes the lens scene's background.
  ctx.face.Mark(kLensScene);
  rt.Move(pc::FarPtr{vga::kScreenSegment, 0}, ctx.catalogue.CaptureArea(), vga::kScreenBytes);
  LensScene(ctx, ctx.catalogue.CaptureParagraph());

  ctx.vga.ClearScreen();
  ctx.face.Mark(kScrollerScene);
  ScrollerScene(ctx);
  ctx.face.Mark(kEndScene);
  StopMusic(ctx, music);

  ctx.vga.SetTextMode();
  rt.FreeMem(ctx.work_buffer, kWorkBufferRequest);
  ShowEndScreen(ctx.vga, rt);
}

}  // namespace driver
