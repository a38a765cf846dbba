#include "driver/music_control.h"

namespace driver {

void ProbeCard(SceneContext&, const MusicControlData&) {}
void StartMusic(SceneContext&, const MusicControlData&) {}
void StopMusic(SceneContext&, const MusicControlData&) {}

}  // namespace driver
