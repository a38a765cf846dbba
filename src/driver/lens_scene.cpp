#include "driver/lens_scene.h"

namespace driver {

void LensScene(SceneContext&, std::uint16_t) {}

}  // namespace driver
