// The first scene: a 256 x 256 texture turned and scaled over the whole mode 13h screen, in four
// phases (a settling swing, a zoom out, part of the way back, and a zoom in that fades to white).
#pragma once

#include <cstdint>

#include "driver/scene_context.h"

namespace driver {

// Draws one frame from the 256 x 256 texture grid at `grid`. Per pixel to the right the row
// coordinate U moves by row_step and the column coordinate V by col_step (8.8 fixed point); per
// screen row down U moves by col_step and V by -row_step.
void DrawRotozoom(pc::ProgramFace& face, std::int16_t row_step, std::int16_t col_step,
                  pc::FarPtr grid);

// The swing: RowStep for a given angle in degrees, and the angle of the next frame.
inline constexpr std::int16_t kSwingStartAngle = 720;
std::int16_t SwingRowStep(std::int16_t angle);
std::int16_t NextSwingAngle(std::int16_t angle);

// The scene's set-up and its phases, in the order RotozoomScene runs them. The zoom phases
// return the ColStep they leave for the next one.
void RotozoomSetUp(SceneContext& ctx);
void SwingPhase(SceneContext& ctx);
std::int16_t ZoomOutPhase(SceneContext& ctx);
std::int16_t ZoomBackPhase(SceneContext& ctx, std::int16_t col_step);
void ZoomToWhitePhase(SceneContext& ctx, std::int16_t col_step);

void RotozoomScene(SceneContext& ctx);

}  // namespace driver
