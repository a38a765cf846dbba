#pragma once

#include "driver/scene_context.h"

namespace driver {

void LensScene(SceneContext& ctx, std::uint16_t capture_paragraph);

}  // namespace driver
