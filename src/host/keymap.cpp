#include "host/keymap.h"

#include <array>

namespace host {

namespace {

struct Entry {
  SDL_Scancode key;
  std::uint8_t scan_code;
  char plain;
  char shifted;
};

// The main block row by row, then the keys around it, as the keyboard BIOS numbers them.
constexpr std::array kKeys = {
    Entry{SDL_SCANCODE_ESCAPE, 0x01, 0x1B, 0x1B},
    Entry{SDL_SCANCODE_1, 0x02, '1', '!'},
    Entry{SDL_SCANCODE_2, 0x03, '2', '@'},
    Entry{SDL_SCANCODE_3, 0x04, '3', '#'},
    Entry{SDL_SCANCODE_4, 0x05, '4', '$'},
    Entry{SDL_SCANCODE_5, 0x06, '5', '%'},
    Entry{SDL_SCANCODE_6, 0x07, '6', '^'},
    Entry{SDL_SCANCODE_7, 0x08, '7', '&'},
    Entry{SDL_SCANCODE_8, 0x09, '8', '*'},
    Entry{SDL_SCANCODE_9, 0x0A, '9', '('},
    Entry{SDL_SCANCODE_0, 0x0B, '0', ')'},
    Entry{SDL_SCANCODE_MINUS, 0x0C, '-', '_'},
    Entry{SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    Entry{SDL_SCANCODE_BACKSPACE, 0x0E, 0x08, 0x08},
    Entry{SDL_SCANCODE_TAB, 0x0F, 0x09, 0},
    Entry{SDL_SCANCODE_Q, 0x10, 'q', 'Q'},
    Entry{SDL_SCANCODE_W, 0x11, 'w', 'W'},
    Entry{SDL_SCANCODE_E, 0x12, 'e', 'E'},
    Entry{SDL_SCANCODE_R, 0x13, 'r', 'R'},
    Entry{SDL_SCANCODE_T, 0x14, 't', 'T'},
    Entry{SDL_SCANCODE_Y, 0x15, 'y', 'Y'},
    Entry{SDL_SCANCODE_U, 0x16, 'u', 'U'},
    Entry{SDL_SCANCODE_I, 0x17, 'i', 'I'},
    Entry{SDL_SCANCODE_O, 0x18, 'o', 'O'},
    Entry{SDL_SCANCODE_P, 0x19, 'p', 'P'},
    Entry{SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'},
    Entry{SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'},
    Entry{SDL_SCANCODE_RETURN, 0x1C, 0x0D, 0x0D},
    Entry{SDL_SCANCODE_A, 0x1E, 'a', 'A'},
    Entry{SDL_SCANCODE_S, 0x1F, 's', 'S'},
    Entry{SDL_SCANCODE_D, 0x20, 'd', 'D'},
    Entry{SDL_SCANCODE_F, 0x21, 'f', 'F'},
    Entry{SDL_SCANCODE_G, 0x22, 'g', 'G'},
    Entry{SDL_SCANCODE_H, 0x23, 'h', 'H'},
    Entry{SDL_SCANCODE_J, 0x24, 'j', 'J'},
    Entry{SDL_SCANCODE_K, 0x25, 'k', 'K'},
    Entry{SDL_SCANCODE_L, 0x26, 'l', 'L'},
    Entry{SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'},
    Entry{SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'},
    Entry{SDL_SCANCODE_GRAVE, 0x29, '`', '~'},
    Entry{SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'},
    Entry{SDL_SCANCODE_Z, 0x2C, 'z', 'Z'},
    Entry{SDL_SCANCODE_X, 0x2D, 'x', 'X'},
    Entry{SDL_SCANCODE_C, 0x2E, 'c', 'C'},
    Entry{SDL_SCANCODE_V, 0x2F, 'v', 'V'},
    Entry{SDL_SCANCODE_B, 0x30, 'b', 'B'},
    Entry{SDL_SCANCODE_N, 0x31, 'n', 'N'},
    Entry{SDL_SCANCODE_M, 0x32, 'm', 'M'},
    Entry{SDL_SCANCODE_COMMA, 0x33, ',', '<'},
    Entry{SDL_SCANCODE_PERIOD, 0x34, '.', '>'},
    Entry{SDL_SCANCODE_SLASH, 0x35, '/', '?'},
    Entry{SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*'},
    Entry{SDL_SCANCODE_SPACE, 0x39, ' ', ' '},
    Entry{SDL_SCANCODE_F1, 0x3B, 0, 0},
    Entry{SDL_SCANCODE_F2, 0x3C, 0, 0},
    Entry{SDL_SCANCODE_F3, 0x3D, 0, 0},
    Entry{SDL_SCANCODE_F4, 0x3E, 0, 0},
    Entry{SDL_SCANCODE_F5, 0x3F, 0, 0},
    Entry{SDL_SCANCODE_F6, 0x40, 0, 0},
    Entry{SDL_SCANCODE_F7, 0x41, 0, 0},
    Entry{SDL_SCANCODE_F8, 0x42, 0, 0},
    Entry{SDL_SCANCODE_F9, 0x43, 0, 0},
    Entry{SDL_SCANCODE_F10, 0x44, 0, 0},
    Entry{SDL_SCANCODE_HOME, 0x47, 0, 0},
    Entry{SDL_SCANCODE_UP, 0x48, 0, 0},
    Entry{SDL_SCANCODE_PAGEUP, 0x49, 0, 0},
    Entry{SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-'},
    Entry{SDL_SCANCODE_LEFT, 0x4B, 0, 0},
    Entry{SDL_SCANCODE_RIGHT, 0x4D, 0, 0},
    Entry{SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+'},
    Entry{SDL_SCANCODE_END, 0x4F, 0, 0},
    Entry{SDL_SCANCODE_DOWN, 0x50, 0, 0},
    Entry{SDL_SCANCODE_PAGEDOWN, 0x51, 0, 0},
    Entry{SDL_SCANCODE_INSERT, 0x52, 0, 0},
    Entry{SDL_SCANCODE_DELETE, 0x53, 0, 0},
    Entry{SDL_SCANCODE_KP_ENTER, 0x1C, 0x0D, 0x0D},
};

}  // namespace

std::optional<PcKey> PcKeyFor(SDL_Scancode key, std::uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool caps = (modifiers & KMOD_CAPS) != 0;
  for (const Entry& e : kKeys) {
    if (e.key != key) continue;
    const bool letter = e.plain >= 'a' && e.plain <= 'z';
    const bool upper = letter ? shift != caps : shift;
    return PcKey{e.scan_code, static_cast<std::uint8_t>(upper ? e.shifted : e.plain)};
  }
  return std::nullopt;
}

}  // namespace host
