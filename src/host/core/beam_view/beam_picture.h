// A frame of the beam view as one picture for the window: the frame inside its whole raster
// (blanking dark, retrace darker), and on it a mark for every access and interrupt where the beam
// was, in the colours of the page, a run of identical reads faint along the beam's path.
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/beam_view/frame_view.h"

namespace host {

struct BeamPicture {
  int width = 0;  // one pixel a dot, one row a line
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

BeamPicture DrawBeamPicture(const FrameView& view);

}  // namespace host
