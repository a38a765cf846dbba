// The third scene: a magnifying ball bouncing for 1050 frames over the frozen last plasma frame,
// each frame drawn straight from the capture through a precomputed map.
#pragma once

#include <array>
#include <cstdint>

#include "driver/scene_context.h"

namespace driver {

inline constexpr int kLensSize = 104;   // the square the disc is drawn in, rows and columns
inline constexpr int kLensCentre = 52;  // lens position = square's top-left + (52, 52)
inline constexpr int kLensStillFrames = 35;
inline constexpr int kLensFrames = 1050;
inline constexpr std::uint16_t kLensRandomStart = 10346;

// The lens position stays inside these bounds, so the square never leaves screen columns 0..319
// and the magnified rows never leave the screen.
inline constexpr std::int16_t kLensMinX = 52;
inline constexpr std::int16_t kLensMaxX = 268;
inline constexpr std::int16_t kLensMinY = 39;
inline constexpr std::int16_t kLensMaxY = 161;

struct LensTables {
  // Entry (r, u) at r * 104 + u: the capture offset, r' * 320 + u' from the square's corner, that
  // square pixel (r, u) shows.
  std::array<std::uint16_t, kLensSize * kLensSize> LensMap{};
  // Row r of the disc covers columns 52 - w .. 51 + w.
  std::array<std::uint16_t, kLensSize> LensHalfWidth{};
};

// The three steps of BuildLensTables, each filling its part of the tables.
void FillUnchangedMap(LensTables& tables);
void TraceHalfWidths(LensTables& tables);
void MagnifyZone(LensTables& tables);
LensTables BuildLensTables();

// Draws the disc with the square's top-left pixel at screen offset top_left, (y - 52) * 320 +
// (x - 52): negative while the square reaches above the screen, and beyond 32767 near the bottom.
void DrawLens(pc::ProgramFace& face, const LensTables& tables, std::int32_t top_left,
              std::uint16_t capture_paragraph);

std::uint16_t NextRandom(std::uint16_t& RandomSeed);

struct LensPath {
  std::int16_t x = kLensCentre;
  std::int16_t y = kLensCentre;
  std::int16_t dx = 3;
  std::int16_t dy = 2;
  std::uint16_t RandomSeed = kLensRandomStart;

  std::int32_t TopLeft() const { return (y - kLensCentre) * 320 + (x - kLensCentre); }
};
// One frame's move: a bounce keeps the position for this frame and picks a speed of 1 or 2.
void MoveLens(LensPath& path);

void WaitFrames(vga::VgaLayer& vga, int n);

void LensScene(SceneContext& ctx, std::uint16_t capture_paragraph);

}  // namespace driver
