#include "driver/plasma_scene.h"

namespace driver {

void PlasmaScene(SceneContext&) {}

}  // namespace driver
