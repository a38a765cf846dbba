#include "driver/rotozoom_scene.h"

namespace driver {

void RotozoomScene(SceneContext&) {}

}  // namespace driver
