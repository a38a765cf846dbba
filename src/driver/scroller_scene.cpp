#include "driver/scroller_scene.h"

namespace driver {

void ScrollerScene(SceneContext&) {}

}  // namespace driver
