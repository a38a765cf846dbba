// Keys of today's keyboard as the PC's keyboard BIOS would have stored them: the XT scan code
// (set 1) and the character, 0 for keys without one (arrows, function keys).
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <optional>

namespace host {

struct PcKey {
  std::uint8_t scan_code;
  std::uint8_t ascii;
  bool operator==(const PcKey&) const = default;
};

std::optional<PcKey> PcKeyFor(SDL_Scancode key, std::uint16_t modifiers);

}  // namespace host
