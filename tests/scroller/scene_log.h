// The scroller scene's register traffic turned into what it means: display starts, split lines,
// row heights, palette loads and latch copies, each with the frame it fell in.
#pragma once

#include <cstdint>
#include <vector>

#include "probe.h"
#include "register_bench.h"

namespace scroller_test {

// Replays recorded port and window events in order, tracking the selected CRTC index and the
// attribute port's index/data toggle, and sorts the effects into one list per kind. Each entry
// carries the beam frame in which it was opened. Later events complete earlier entries: a panning
// write goes to the last display start, DAC bytes to the last palette and window writes to the
// last copy. The events must therefore arrive in the order they happened.
struct DisplayStart {
  std::uint64_t frame;
  std::uint16_t start;
  std::uint8_t pan;
};
struct RegisterWrite {
  std::uint64_t frame;
  std::uint8_t value;
};
struct PaletteLoad {
  std::uint64_t frame;
  std::vector<std::uint8_t> bytes;
};
// One LatchCopyOn .. LatchCopyOff: the window offsets written in between, in order.
struct LatchCopy {
  std::uint64_t frame;
  std::vector<std::uint32_t> writes;
};

struct SceneLog {
  std::vector<DisplayStart> starts;
  std::vector<RegisterWrite> split_compares;  // line compare bits 0..7
  std::vector<RegisterWrite> max_scan_lines;  // whole writes of CRTC 09h, not the bit 9 updates
  std::vector<PaletteLoad> palettes;
  std::vector<LatchCopy> copies;
};

inline SceneLog DecodeScene(const std::vector<Event>& events) {
  SceneLog log;
  std::uint8_t crtc_index = 0;
  // Set by a read of the data port since the last index write. It tells a read-modify-write of
  // 09h, as the split line does for bit 9, from a whole write of the row height.
  bool crtc_read = false;
  bool attribute_at_index = true;
  std::uint8_t attribute_index = 0;
  std::uint8_t start_high = 0;
  bool copying = false;
  for (const Event& e : events) {
    const std::uint64_t frame = RegisterBench::FrameAt(e.time);
    if (e.kind == Event::kWindowWrite) {
      if (copying) log.copies.back().writes.push_back(e.address);
      continue;
    }
    if (e.kind == Event::kIn) {
      if (e.address == 0x3DA) attribute_at_index = true;
      if (e.address == 0x3D5) crtc_read = true;
      continue;
    }
    if (e.kind != Event::kOut) continue;
    const auto value = static_cast<std::uint8_t>(e.value);
    switch (e.address) {
      case 0x3D4:
        crtc_index = value;
        crtc_read = false;
        if (e.width == 16) {
          const auto data = static_cast<std::uint8_t>(e.value >> 8);
          if (value == 0x0C) start_high = data;
          if (value == 0x0D) {
            // The low byte completes the address, so the high byte must come first: 0x7D then 0x08
            // gives 32008. Pan stays 0 until a write to attribute 13h fills it in.
            log.starts.push_back({frame, static_cast<std::uint16_t>(start_high << 8 | data), 0});
          }
        }
        break;
      case 0x3D5:
        if (crtc_index == 0x18) log.split_compares.push_back({frame, value});
        if (crtc_index == 0x09 && !crtc_read) log.max_scan_lines.push_back({frame, value});
        break;
      case 0x3C0:
        if (attribute_at_index) {
          attribute_index = value;
        } else if (attribute_index == 0x13 && !log.starts.empty()) {
          log.starts.back().pan = value;
        }
        attribute_at_index = !attribute_at_index;
        break;
      case 0x3C8:
        log.palettes.push_back({frame, {}});
        break;
      case 0x3C9:
        if (!log.palettes.empty()) log.palettes.back().bytes.push_back(value);
        break;
      case 0x3CE:
        if (e.width == 16 && value == 0x05) {
          // The high byte is the mode: 0x4105 opens a copy, and a word with another mode, such as
          // 0x4005, ends it.
          copying = (e.value >> 8) == 0x41;
          if (copying) log.copies.push_back({frame, {}});
        }
        break;
      default:
        break;
    }
  }
  return log;
}

}  // namespace scroller_test
