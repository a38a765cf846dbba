// A palette load is one index write and then the colour bytes: the index write tells how many
// bytes followed it, so that a hover over it says what the load was.
#pragma once

#include <vector>

#include "host/core/beam_view/frame_view.h"

namespace host {

// Adds ", then N data bytes" to each DAC write index in `marks` that data writes followed.
void NoteDacLoads(std::vector<BeamMark>& marks);

}  // namespace host
