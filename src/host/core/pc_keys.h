// Keys of today's keyboard as the PC's keyboard BIOS would have stored them: the XT scan code
// (set 1) and the character, 0 for keys without one (arrows, function keys).
#pragma once

#include <cstdint>
#include <optional>

#include "host/core/key_usage.h"

namespace host {

struct PcKey {
  std::uint8_t scan_code;
  std::uint8_t ascii;
  bool operator==(const PcKey&) const = default;
};

std::optional<PcKey> PcKeyFor(const KeyPress& press);

}  // namespace host
