#include "host/core/beam_view/beam_picture.h"

#include <algorithm>
#include <array>

#include "host/core/beam_view/raster_areas.h"

namespace host {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

// As the page draws them.
constexpr Rgb kBorder{0x22, 0x22, 0x2B};
constexpr Rgb kBlanking{0x12, 0x12, 0x18};
constexpr Rgb kRetrace{0x05, 0x05, 0x07};
constexpr std::array<Rgb, kAccessGroups> kGroupColours = {{
    {0xFF, 0x5A, 0x5A},  // CRTC
    {0xFF, 0xA2, 0x4A},  // sequencer
    {0xFF, 0xE0, 0x4A},  // graphics controller
    {0x58, 0xF0, 0x8A},  // attribute controller
    {0xFF, 0x5C, 0xF2},  // DAC
    {0x8F, 0xB8, 0xFF},  // input status
    {0x48, 0xD8, 0xFF},  // GF1 voices
    {0x6A, 0x86, 0xFF},  // GF1 global registers
    {0xC6, 0x90, 0xFF},  // PIT
    {0xF4, 0xF4, 0xF4},  // PIC
    {0xFF, 0x9E, 0xC6},  // keyboard
    {0xFF, 0xFF, 0xFF},  // interrupts
    {0xA8, 0xA8, 0xA8},  // other ports
}};

class Canvas {
 public:
  Canvas(BeamPicture& p) : p_(p) {}
  void Put(int x, int y, const Rgb& c, int alpha = 256) {
    if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return;
    std::uint8_t* at = &p_.rgb[(std::size_t(y) * p_.width + x) * 3];
    for (int i = 0; i < 3; ++i)
      at[i] = static_cast<std::uint8_t>((c[i] * alpha + at[i] * (256 - alpha)) >> 8);
  }
  void Fill(int x0, int y0, int x1, int y1, const Rgb& c) {
    for (int y = std::max(0, y0); y < std::min(y1, p_.height); ++y) {
      for (int x = std::max(0, x0); x < std::min(x1, p_.width); ++x) Put(x, y, c);
    }
  }
  // A span that runs past the end goes on at the start, as the beam does.
  void Columns(const RasterSpan& s, const Rgb& c) {
    Fill(s.from, 0, s.to, p_.height, c);
    if (s.to > p_.width) Fill(0, 0, s.to - p_.width, p_.height, c);
  }
  void Rows(const RasterSpan& s, int lines, const Rgb& c) {
    Fill(0, s.from, p_.width, s.to, c);
    if (s.to > lines) Fill(0, 0, p_.width, s.to - lines, c);
  }

 private:
  BeamPicture& p_;
};

}  // namespace

BeamPicture DrawBeamPicture(const FrameView& view) {
  const RasterAreas a = AreasOf(view.timing, view.start.crtc, view.start.seq);
  BeamPicture p;
  p.width = a.dots_per_line;
  p.height = a.lines_per_frame;
  p.rgb.resize(std::size_t(3) * p.width * p.height);
  Canvas canvas(p);
  canvas.Fill(0, 0, p.width, p.height, kBorder);
  canvas.Columns(a.horizontal_blank, kBlanking);
  canvas.Rows(a.vertical_blank, a.lines_per_frame, kBlanking);
  canvas.Columns(a.horizontal_retrace, kRetrace);
  canvas.Rows(a.vertical_retrace, a.lines_per_frame, kRetrace);
  canvas.Fill(0, 0, a.display_dots, a.display_lines, {0, 0, 0});
  // The picture over the display area, its pixels spread over the dots.
  if (!view.rgb.empty() && view.width > 0) {
    for (int y = 0; y < std::min(a.display_lines, view.height); ++y) {
      for (int x = 0; x < a.display_dots; ++x) {
        const int from = x * view.width / a.display_dots;
        const std::uint8_t* s = &view.rgb[(std::size_t(y) * view.width + from) * 3];
        canvas.Put(x, y, {s[0], s[1], s[2]});
      }
    }
  }
  for (const BeamMark& m : view.marks) {
    const Rgb& colour = kGroupColours[static_cast<int>(m.group)];
    if (m.count > 1) {
      // The beam's path from the first read of the run to its last, faint.
      const long long dots = a.dots_per_line;
      const long long from = static_cast<long long>(m.at.line) * dots + m.at.dot;
      const long long to =
          static_cast<long long>(m.last_at.line) * dots + m.last_at.dot +
          static_cast<long long>(m.last_at.frame - m.at.frame) * dots * a.lines_per_frame;
      for (long long d = from; d <= to; d += 2) {
        const long long wrapped = d % (dots * a.lines_per_frame);
        canvas.Put(static_cast<int>(wrapped % dots), static_cast<int>(wrapped / dots), colour, 64);
      }
      continue;
    }
    // A mark a few dots wide and two lines high, to be seen on a picture that moves.
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) canvas.Put(m.at.dot + dx, m.at.line + dy, colour);
    }
  }
  return p;
}

}  // namespace host
