#pragma once

#include "driver/scene_context.h"

namespace driver {

void RotozoomScene(SceneContext& ctx);

}  // namespace driver
