// Where each scene and each of the scroller's phases begins in a frame log, found from what the
// screen shows and from the display registers, never from frame numbers known beforehand.
#pragma once

#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "recorded_run.h"

namespace cli_test {

inline std::uint64_t HashOfUniformFrame(std::uint8_t byte) {
  const std::vector<std::uint8_t> rgb(320 * 400 * 3, byte);
  return XXH3_64bits(rgb.data(), rgb.size());
}

// Frame indices; a phase runs from its index to the next one's.
struct SceneTimeline {
  std::size_t rotozoom = 0;
  std::size_t first_white = 0;
  std::size_t plasma = 0;
  std::size_t lens_wait = 0;
  std::size_t lens = 0;
  std::size_t scroller = 0;
  std::size_t show = 0;
  std::size_t opening = 0;
  std::size_t scroll = 0;
  std::size_t closing = 0;
  std::size_t reset = 0;
  std::size_t stretch = 0;
  std::size_t fade = 0;
  std::size_t end = 0;
};

inline constexpr std::size_t kScrollRowAddress = 200 * 160;

inline int SplitCompareOf(int line) {
  return 400 - 2 * line;
}

inline SceneTimeline FindTimeline(const std::vector<FrameEntry>& f) {
  const auto first_from = [&f](std::size_t from, const std::function<bool(std::size_t)>& is) {
    while (from < f.size() && !is(from)) ++from;
    return from;
  };
  const std::uint64_t black = HashOfUniformFrame(0);
  const std::uint64_t white = HashOfUniformFrame(255);
  SceneTimeline t;
  // The freshly cleared mode 13h is black: the rotozoom's first picture is the first graphics
  // frame that is not (the text screen before it shows its cursor, and the frame of the mode
  // set began in text and is as wide as text).
  t.rotozoom = first_from(
      0, [&](std::size_t i) { return f[i].graphics && f[i].width == 320 && f[i].hash != black; });
  // The rotozoom brightens to white; the plasma then whitens the palette, clears the screen and
  // shows that for one frame before its first picture, which already lowers the palette a step.
  t.first_white = first_from(t.rotozoom, [&](std::size_t i) { return f[i].hash == white; });
  t.plasma = first_from(t.first_white, [&](std::size_t i) { return f[i].hash != white; }) - 1;
  // The plasma draws from the first line's blanking on, so its last picture is whole only in the
  // next frame: the first of the lens scene's wait, in which the picture stands still. A single
  // repeat earlier is a missed retrace, not the wait.
  t.lens_wait = first_from(t.plasma + 1, [&](std::size_t i) {
    for (std::size_t k = i + 1; k < i + 10; ++k) {
      if (k >= f.size() || f[k].hash != f[i].hash) return false;
    }
    return true;
  });
  t.lens = first_from(t.lens_wait, [&](std::size_t i) { return f[i].hash != f[t.lens_wait].hash; });
  t.scroller = first_from(t.lens, [&](std::size_t i) { return f[i].graphics && !f[i].chain4; });
  t.show = first_from(t.scroller, [&](std::size_t i) {
    return static_cast<std::size_t>(f[i].start_address) == kScrollRowAddress;
  });
  t.opening = first_from(t.show, [&](std::size_t i) { return f[i].line_compare == 400; });
  t.scroll = first_from(t.opening,
                        [&](std::size_t i) { return f[i].line_compare == SplitCompareOf(169); }) +
             1;
  t.closing =
      first_from(t.scroll, [&](std::size_t i) { return f[i].line_compare == SplitCompareOf(170); });
  t.reset = first_from(t.closing, [&](std::size_t i) { return f[i].line_compare == 400; });
  // The stretch's first row height is the layout's own; its second marks it.
  t.stretch = first_from(t.reset, [&](std::size_t i) { return f[i].max_scan_line == 2; }) - 1;
  t.fade = first_from(t.stretch, [&](std::size_t i) { return f[i].max_scan_line == 31; }) + 1;
  // The fade runs into the frame of the mode set to text; the frames after it show the end screen.
  t.end = first_from(t.fade, [&](std::size_t i) { return !f[i].graphics; }) + 1;
  return t;
}

// Frames in [from, to) that show a picture of their own: a timer tick that runs through the short
// vertical retrace makes a scene wait for the next one, and the same picture shows twice.
inline std::size_t PicturesIn(const std::vector<FrameEntry>& f, std::size_t from, std::size_t to) {
  std::size_t pictures = 0;
  for (std::size_t i = from; i < to && i < f.size(); ++i) {
    if (i == from || f[i].hash != f[i - 1].hash) ++pictures;
  }
  return pictures;
}

// Each scene's and each scroller phase's length, in the order they run. The lens scene is counted
// in pictures up to the first frame of the scroller's set-up: its last drawing is cleared in the
// same blanking, so the frame that would have shown it is already dark.
using Phases = std::vector<std::pair<std::string, std::size_t>>;

inline Phases PhasesOf(const std::vector<FrameEntry>& f) {
  const SceneTimeline t = FindTimeline(f);
  return {
      {"rotozoom", t.plasma - t.rotozoom},
      {"rotozoom's white end", t.plasma - t.first_white},
      {"plasma with its set-up", t.lens_wait - t.plasma},
      {"lens wait", t.lens - t.lens_wait},
      {"lens", PicturesIn(f, t.lens, t.scroller + 1)},
      {"show", t.opening - t.show},
      {"opening", t.scroll - t.opening},
      {"scroll", t.closing - t.scroll},
      {"closing", t.reset - t.closing},
      {"reset", t.stretch - t.reset},
      {"stretch", t.fade - t.stretch},
      {"fade", t.end - t.fade},
  };
}

}  // namespace cli_test
