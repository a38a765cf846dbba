// A frame as the beam saw it, as one self-contained HTML page: the picture inside its whole
// raster, a mark for every access and interrupt, the legend, the registers the frame changed,
// with its style, script, data and picture inline, so that it opens from a file and loads
// nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/core/beam_view/frame_view.h"

namespace host {

// Links to the neighbours of a page in a range of pages; empty where there is none.
struct PageLinks {
  std::string previous;
  std::string next;
  std::string range;  // "frames 4000 to 4010"
};

// `picture_png`: the frame's picture as a PNG file, made by whoever has an encoder (libpng
// natively, the browser's canvas in the page); empty for a frame the run ended before drawing.
std::string BeamViewPage(const FrameView& view, const PageLinks& links,
                         std::span<const std::uint8_t> picture_png);

}  // namespace host
