// What the viewer's overlay says: where the run is, how fast it goes, what the viewer holds back,
// and, the first time it is shown, the viewer's keys. Only the words; a front end draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/viewer.h"
#include "host/core/viewer_keys.h"
#include "pc/clock.h"

namespace host {

struct OverlayStatus {
  std::uint64_t frame = 0;
  std::string scene;
  pc::Nanos machine_time = 0;
  double frames_shown_per_second = 0;
  double speed = 0;  // machine time over real time
  bool paused = false;
  bool muted = false;
  bool sound_device = true;
  bool beam_view = false;
  // With the beam view: the line the beam is on and the routine of the mark nearest to it.
  int beam_line = 0;
  std::string beam_routine;
};

// What a jump that takes a while says over the picture it left.
std::string JumpLine(const JumpProgress& jump);

// With the keys: as `keys` words them (a front end's own words; the window's by default).
std::vector<std::string> OverlayLines(const OverlayStatus& status, bool with_keys,
                                      std::span<const ViewerKey> keys = ViewerKeys());

}  // namespace host
