// A key of today's keyboard by where it sits, not by what it types: the USB HID keyboard page's
// usage number. SDL's scancodes are these numbers, and a page's KeyboardEvent.code names map onto
// them one for one, so every front end speaks of keys in the same terms.
#pragma once

#include <cstdint>

namespace host {

enum class KeyUsage : std::uint16_t {
  kA = 0x04,  // through kZ = 0x1D, in alphabetical order
  kZ = 0x1D,
  k1 = 0x1E,  // through k9 = 0x26, then k0
  k0 = 0x27,
  kReturn = 0x28,
  kEscape = 0x29,
  kBackspace = 0x2A,
  kTab = 0x2B,
  kSpace = 0x2C,
  kMinus = 0x2D,
  kEquals = 0x2E,
  kLeftBracket = 0x2F,
  kRightBracket = 0x30,
  kBackslash = 0x31,
  kSemicolon = 0x33,
  kApostrophe = 0x34,
  kGrave = 0x35,
  kComma = 0x36,
  kPeriod = 0x37,
  kSlash = 0x38,
  kF1 = 0x3A,  // through kF12 = 0x45
  kF10 = 0x43,
  kF11 = 0x44,
  kF12 = 0x45,
  kPause = 0x48,
  kInsert = 0x49,
  kHome = 0x4A,
  kPageUp = 0x4B,
  kDelete = 0x4C,
  kEnd = 0x4D,
  kPageDown = 0x4E,
  kRight = 0x4F,
  kLeft = 0x50,
  kDown = 0x51,
  kUp = 0x52,
  kKeypadMultiply = 0x55,
  kKeypadMinus = 0x56,
  kKeypadPlus = 0x57,
  kKeypadEnter = 0x58,
};

// The letter keys, A to Z, in order.
constexpr KeyUsage LetterKey(char letter) {
  return static_cast<KeyUsage>(static_cast<std::uint16_t>(KeyUsage::kA) + (letter - 'a'));
}

// The digit keys of the main block: 1 to 9, then 0.
constexpr KeyUsage DigitKey(char digit) {
  return digit == '0'
             ? KeyUsage::k0
             : static_cast<KeyUsage>(static_cast<std::uint16_t>(KeyUsage::k1) + (digit - '1'));
}

// F1 to F12.
constexpr KeyUsage FunctionKey(int n) {
  return static_cast<KeyUsage>(static_cast<std::uint16_t>(KeyUsage::kF1) + (n - 1));
}

struct KeyModifiers {
  bool shift = false;
  bool caps_lock = false;
  bool alt = false;
  bool ctrl = false;
};

// A key going down, as a front end reports it.
struct KeyPress {
  KeyUsage key;
  KeyModifiers modifiers;
};

}  // namespace host
