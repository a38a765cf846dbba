// The last scene: a logo rises under a band of 32 x 32 characters that scrolls in lockstep with
// the song, one row of music per character; then the logo fills the screen, stretches and fades.
#pragma once

#include "driver/scene_context.h"

namespace driver {

void ScrollerScene(SceneContext& ctx);

}  // namespace driver
