// Where on the raster the CRTC blanks the picture and sends its retrace pulses, for drawing the
// frame inside its whole timing rectangle. Dots count from the first displayed dot of a line and
// lines from the first displayed line, as the beam's positions do.
#pragma once

#include "pc/vga/beam_timing.h"
#include "pc/vga/vga_registers.h"

namespace host {

// [from, to); `to` past the line's (or frame's) end goes on at the start of the next one.
struct RasterSpan {
  int from = 0;
  int to = 0;
};

struct RasterAreas {
  int dots_per_line = 0;
  int lines_per_frame = 0;
  int display_dots = 0;
  int display_lines = 0;
  RasterSpan horizontal_blank;
  RasterSpan horizontal_retrace;
  RasterSpan vertical_blank;
  RasterSpan vertical_retrace;
};

RasterAreas AreasOf(const pc::BeamTiming& timing, const pc::CrtcRegisters& crtc,
                    const pc::SequencerRegisters& seq);

}  // namespace host
