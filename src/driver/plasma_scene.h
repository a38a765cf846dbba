// The second scene: a plasma formed by adding two moving windows into the ring picture to the
// lettering mask, fading in from white and running 565 frames; its last frame is kept for the
// lens scene.
#pragma once

#include <array>
#include <cstdint>

#include "driver/scene_context.h"

namespace driver {

inline constexpr std::size_t kOffsetTableEntries = 128;  // one full period
inline constexpr std::uint16_t kPlasmaIndexCycle = 127;
inline constexpr std::uint16_t kPlasmaSecondIndexLead = 23;
inline constexpr int kPlasmaFadeFrames = 64;
inline constexpr int kPlasmaSteadyFrames = 501;

// Both tables swing between 0 and 150 over one period.
struct PlasmaTables {
  std::array<std::int16_t, kOffsetTableEntries> CosOffsets{};
  std::array<std::int16_t, kOffsetTableEntries> SinOffsets{};
};
PlasmaTables FillOffsetTables();

struct PlasmaState {
  PlasmaTables tables;
  std::uint16_t i = 0;
  std::uint16_t j = kPlasmaSecondIndexLead;
};

// The pixel positions in the ring picture where this frame's two windows start.
struct WaveStarts {
  std::uint16_t x1, y1, x2, y2;
};
WaveStarts FrameWaveStarts(const PlasmaState& state);

// Everything before the first frame: a white DAC, a cleared screen, the palettes and the tables.
void PlasmaSetUp(SceneContext& ctx, PlasmaState& state);
void PlasmaFrame(SceneContext& ctx, PlasmaState& state, bool fade);

void PlasmaScene(SceneContext& ctx);

}  // namespace driver
