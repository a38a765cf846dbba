#include "host/core/beam_view/raster_areas.h"

namespace host {

namespace {

// An end register holds only the counter's low bits: the period ends at the first count after
// its start whose low bits match.
int EndAfter(int start, int value, int mask) {
  for (int count = start + 1; count <= start + mask + 1; ++count) {
    if ((count & mask) == (value & mask)) return count;
  }
  return start + mask + 1;
}

}  // namespace

RasterAreas AreasOf(const pc::BeamTiming& timing, const pc::CrtcRegisters& crtc,
                    const pc::SequencerRegisters& seq) {
  const auto& r = crtc.r;
  const int dots = seq.dots_per_char();
  RasterAreas a;
  a.dots_per_line = timing.dots_per_line;
  a.lines_per_frame = timing.lines_per_frame;
  a.display_dots = timing.display_dots;
  a.display_lines = timing.display_lines;

  // 02h/03h with 05h bit 7 as the sixth bit of the blanking end; 04h/05h bits 0-4.
  const int blank_start = r[0x02];
  const int blank_end = EndAfter(blank_start, (r[0x03] & 0x1F) | ((r[0x05] & 0x80) >> 2), 0x3F);
  a.horizontal_blank = {blank_start * dots, blank_end * dots};
  const int retrace_start = r[0x04];
  a.horizontal_retrace = {retrace_start * dots,
                          EndAfter(retrace_start, r[0x05] & 0x1F, 0x1F) * dots};

  // 15h with overflow bit 3 and maximum scan line bit 5; 16h holds the end's low seven bits.
  const int vblank_start = r[0x15] | ((r[0x07] & 0x08) << 5) | ((r[0x09] & 0x20) << 4);
  a.vertical_blank = {vblank_start, EndAfter(vblank_start, r[0x16], 0x7F)};
  a.vertical_retrace = {timing.retrace_start_line, timing.retrace_end_line};
  return a;
}

}  // namespace host
