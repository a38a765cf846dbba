#pragma once

#include "driver/scene_context.h"

namespace driver {

void PlasmaScene(SceneContext& ctx);

}  // namespace driver
