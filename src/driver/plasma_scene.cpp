#include "driver/plasma_scene.h"

#include <cmath>
#include <numbers>

#include "assets/stored_blocks.h"
#include "vga/add_layers.h"

namespace driver {

namespace {

constexpr double kOffsetSwing = 75;
constexpr std::uint8_t kWhite = 63;

std::int16_t RoundedOffset(double wave) {
  return static_cast<std::int16_t>(std::lround((wave + 1) * kOffsetSwing));
}

std::uint16_t NextIndex(std::uint16_t index) {
  ++index;
  return index == kPlasmaIndexCycle ? 0 : index;
}

// Each component falls one step a frame towards its target and never rises.
void StepFade(SceneContext& ctx) {
  pc::Memory& memory = ctx.face.memory();
  const auto target = memory.Ram(ctx.scene_palette.linear(), assets::kPaletteSize);
  const auto shown = memory.Ram(ctx.fade_palette.linear(), assets::kPaletteSize);
  for (std::size_t c = 0; c < assets::kPaletteSize; ++c) {
    if (shown[c] > target[c]) --shown[c];
  }
}

}  // namespace

PlasmaTables FillOffsetTables() {
  PlasmaTables tables;
  for (std::size_t k = 0; k < kOffsetTableEntries; ++k) {
    tables.CosOffsets[k] = RoundedOffset(std::cos(static_cast<double>(k) * std::numbers::pi / 64));
  }
  for (std::size_t k = 0; k < kOffsetTableEntries; ++k) {
    tables.SinOffsets[k] = RoundedOffset(std::sin(static_cast<double>(k) * std::numbers::pi / 64));
  }
  return tables;
}

WaveStarts FrameWaveStarts(const PlasmaState& state) {
  const PlasmaTables& t = state.tables;
  return {static_cast<std::uint16_t>(t.SinOffsets[state.i]),
          static_cast<std::uint16_t>(t.CosOffsets[state.i]),
          static_cast<std::uint16_t>(t.CosOffsets[state.j]),
          static_cast<std::uint16_t>(t.SinOffsets[state.i])};
}

void PlasmaSetUp(SceneContext& ctx, PlasmaState& state) {
  const pc::Routine routine(ctx.face, "PlasmaSetUp");
  ctx.vga.WaitRetraceEnd();
  for (std::uint16_t entry = 0; entry < 256; ++entry) ctx.vga.SetRGB(entry, kWhite, kWhite, kWhite);
  ctx.vga.ClearScreen();
  ctx.runtime.Move(ctx.catalogue.PlasmaPalette(), ctx.scene_palette, assets::kPaletteSize);
  // The fade starts from whatever the DAC shows, which is white by now.
  ctx.vga.ReadPalette(ctx.fade_palette);
  state.tables = FillOffsetTables();
  ctx.vga.ScreenOn();
  state.i = 0;
  state.j = kPlasmaSecondIndexLead;
}

// The fade is worked out before the retrace so that the palette goes out at its very start, and
// the layers wait for the next blanking interval.
void PlasmaFrame(SceneContext& ctx, PlasmaState& state, bool fade) {
  const pc::Routine routine(ctx.face, "PlasmaFrame");
  if (fade) StepFade(ctx);
  ctx.vga.WaitRetraceEnd();
  if (fade) ctx.vga.LoadPalette(ctx.fade_palette);
  ctx.vga.WaitBlank();
  const WaveStarts s = FrameWaveStarts(state);
  vga::AddLayers(ctx.face, s.x1, s.y1, s.x2, s.y2, ctx.catalogue.WaveLayer(),
                 ctx.catalogue.MaskLayer());
  state.i = NextIndex(state.i);
  state.j = NextIndex(state.j);
}

void PlasmaScene(SceneContext& ctx) {
  const pc::Routine routine(ctx.face, "PlasmaScene");
  PlasmaState state;
  PlasmaSetUp(ctx, state);
  for (int frame = 0; frame < kPlasmaFadeFrames; ++frame) PlasmaFrame(ctx, state, true);
  ctx.vga.LoadPalette(ctx.scene_palette);
  for (int frame = 0; frame < kPlasmaSteadyFrames; ++frame) PlasmaFrame(ctx, state, false);
}

}  // namespace driver
