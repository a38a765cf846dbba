#include "driver/rotozoom_scene.h"

#include <cmath>
#include <numbers>

#include "assets/stored_blocks.h"

namespace driver {

namespace {

constexpr std::int16_t kSwingColStep = 360;
constexpr std::int16_t kZoomStep = 75;
constexpr std::int16_t kZoomOutLimit = 8000;
constexpr std::int16_t kZoomBackLimit = 5000;
constexpr std::uint32_t kTextureBytes = 64000;  // rows 0..249 of the grid
constexpr std::uint32_t kGridBytes = 65536;

constexpr std::uint32_t kScreenLinear = std::uint32_t{vga::kScreenSegment} << 4;
constexpr std::uint32_t kScreenWidth = 320;
constexpr std::uint32_t kScreenHeight = 200;

// The texel under the walk: row from the top byte of U, column from the top byte of V.
std::uint8_t Texel(const std::uint8_t* grid, std::uint32_t walk) {
  return grid[static_cast<std::uint16_t>(((walk >> 16) & 0xFF00) | ((walk >> 8) & 0x00FF))];
}

}  // namespace

void DrawRotozoom(pc::ProgramFace& face, std::int16_t row_step, std::int16_t col_step,
                  pc::FarPtr grid) {
  pc::Memory& memory = face.memory();
  const std::uint8_t* texels = memory.Ram(grid.linear(), kGridBytes).data();
  // U and V travel together in one 32-bit word, U on top, so a carry out of V nudges U: that is
  // one add per pixel and no multiplication inside a row.
  const std::uint32_t step = (std::uint32_t{static_cast<std::uint16_t>(row_step)} << 16) |
                             static_cast<std::uint16_t>(col_step);
  auto row_u = static_cast<std::uint16_t>(-160 * row_step);
  auto row_v = static_cast<std::uint16_t>(-100 * col_step);
  std::uint32_t out = kScreenLinear;
  for (std::uint32_t y = 0; y < kScreenHeight; ++y) {
    std::uint32_t walk = (std::uint32_t{row_u} << 16) | row_v;
    for (std::uint32_t x = 0; x < kScreenWidth; x += 2, out += 2) {
      walk += step;
      const std::uint8_t left = Texel(texels, walk);
      walk += step;
      const std::uint8_t right = Texel(texels, walk);
      memory.Write16(out, static_cast<std::uint16_t>(left | (right << 8)));
    }
    // The row starts are two separate words: nothing carries from V into U here.
    row_u = static_cast<std::uint16_t>(row_u + col_step);
    row_v = static_cast<std::uint16_t>(row_v - row_step);
  }
}

std::int16_t SwingRowStep(std::int16_t angle) {
  const int scale = 4 * angle;
  return static_cast<std::int16_t>(std::lround(scale * std::sin(angle * std::numbers::pi / 180)));
}

std::int16_t NextSwingAngle(std::int16_t angle) {
  return static_cast<std::int16_t>(angle - (angle + 45) / 45);
}

void RotozoomSetUp(SceneContext& ctx) {
  const pc::Routine routine(ctx.face, "RotozoomSetUp");
  const pc::FarPtr texture = ctx.catalogue.RotozoomTexture();
  ctx.runtime.Move(texture, ctx.work_buffer, kTextureBytes);
  ctx.runtime.Move(ctx.catalogue.TexturePalette(), ctx.scene_palette, assets::kPaletteSize);
  ctx.vga.LoadPalette(ctx.scene_palette);
}

void SwingPhase(SceneContext& ctx) {
  const pc::Routine routine(ctx.face, "SwingPhase");
  std::int16_t angle = kSwingStartAngle;
  do {
    ctx.vga.WaitRetraceEnd();
    DrawRotozoom(ctx.face, SwingRowStep(angle), kSwingColStep, ctx.work_buffer);
    angle = NextSwingAngle(angle);
  } while (angle > 0);
}

std::int16_t ZoomOutPhase(SceneContext& ctx) {
  const pc::Routine routine(ctx.face, "ZoomOutPhase");
  std::int16_t col_step = kSwingColStep;
  do {
    ctx.vga.WaitRetraceEnd();
    DrawRotozoom(ctx.face, 0, col_step, ctx.work_buffer);
    col_step = static_cast<std::int16_t>(col_step + kZoomStep);
  } while (col_step <= kZoomOutLimit);
  return col_step;
}

std::int16_t ZoomBackPhase(SceneContext& ctx, std::int16_t col_step) {
  const pc::Routine routine(ctx.face, "ZoomBackPhase");
  do {
    ctx.vga.WaitRetraceEnd();
    DrawRotozoom(ctx.face, 0, col_step, ctx.work_buffer);
    col_step = static_cast<std::int16_t>(col_step - kZoomStep);
  } while (col_step > kZoomBackLimit);
  return col_step;
}

// Every component climbs one step a frame; the texture's palette tops out at 60, so the DAC is
// all white a few frames before the phase ends.
void ZoomToWhitePhase(SceneContext& ctx, std::int16_t col_step) {
  const pc::Routine routine(ctx.face, "ZoomToWhitePhase");
  do {
    ctx.vga.WaitRetraceEnd();
    for (std::uint16_t entry = 0; entry < 256; ++entry) ctx.vga.BrightenEntry(entry);
    DrawRotozoom(ctx.face, 0, col_step, ctx.work_buffer);
    col_step = static_cast<std::int16_t>(col_step - kZoomStep);
  } while (col_step > 0);
}

void RotozoomScene(SceneContext& ctx) {
  const pc::Routine routine(ctx.face, "RotozoomScene");
  RotozoomSetUp(ctx);
  SwingPhase(ctx);
  const std::int16_t zoomed_out = ZoomOutPhase(ctx);
  ZoomToWhitePhase(ctx, ZoomBackPhase(ctx, zoomed_out));
}

}  // namespace driver
