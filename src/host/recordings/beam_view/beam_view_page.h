// A frame as the beam saw it, as one self-contained HTML page: the picture inside its whole
// raster, a mark for every access and interrupt, the legend, the registers the frame changed,
// with its style, script, data and picture inline, so that it opens from a file and loads
// nothing.
#pragma once

#include <string>

#include "host/recordings/beam_view/frame_view.h"

namespace host {

// Links to the neighbours of a page in a range of pages; empty where there is none.
struct PageLinks {
  std::string previous;
  std::string next;
  std::string range;  // "frames 4000 to 4010"
};

std::string BeamViewPage(const FrameView& view, const PageLinks& links);

}  // namespace host
