#pragma once

#include "driver/scene_context.h"

namespace driver {

void ScrollerScene(SceneContext& ctx);

}  // namespace driver
