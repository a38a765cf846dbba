// The registers a frame changed: each one whose value at the frame's end differs from its value
// at the start, in the order of the register files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/vga/vga_state.h"

namespace host {

struct RegisterChange {
  std::string name;  // "CRTC 0Ch Start Address High"
  std::uint8_t start = 0;
  std::uint8_t end = 0;
};

struct DacEntryChange {
  int entry = 0;
  std::array<std::uint8_t, 3> start{};
  std::array<std::uint8_t, 3> end{};
};

std::vector<RegisterChange> RegisterChanges(const pc::VgaState& start, const pc::VgaState& end);
std::vector<DacEntryChange> DacEntryChanges(const pc::VgaState& start, const pc::VgaState& end);

}  // namespace host
