#include "host/core/pc_keys.h"

#include <array>

namespace host {

namespace {

struct Entry {
  KeyUsage key;
  std::uint8_t scan_code;
  char plain;
  char shifted;
};

// The main block row by row, then the keys around it, as the keyboard BIOS numbers them.
constexpr std::array kKeys = {
    Entry{KeyUsage::kEscape, 0x01, 0x1B, 0x1B},
    Entry{DigitKey('1'), 0x02, '1', '!'},
    Entry{DigitKey('2'), 0x03, '2', '@'},
    Entry{DigitKey('3'), 0x04, '3', '#'},
    Entry{DigitKey('4'), 0x05, '4', '$'},
    Entry{DigitKey('5'), 0x06, '5', '%'},
    Entry{DigitKey('6'), 0x07, '6', '^'},
    Entry{DigitKey('7'), 0x08, '7', '&'},
    Entry{DigitKey('8'), 0x09, '8', '*'},
    Entry{DigitKey('9'), 0x0A, '9', '('},
    Entry{DigitKey('0'), 0x0B, '0', ')'},
    Entry{KeyUsage::kMinus, 0x0C, '-', '_'},
    Entry{KeyUsage::kEquals, 0x0D, '=', '+'},
    Entry{KeyUsage::kBackspace, 0x0E, 0x08, 0x08},
    Entry{KeyUsage::kTab, 0x0F, 0x09, 0},
    Entry{LetterKey('q'), 0x10, 'q', 'Q'},
    Entry{LetterKey('w'), 0x11, 'w', 'W'},
    Entry{LetterKey('e'), 0x12, 'e', 'E'},
    Entry{LetterKey('r'), 0x13, 'r', 'R'},
    Entry{LetterKey('t'), 0x14, 't', 'T'},
    Entry{LetterKey('y'), 0x15, 'y', 'Y'},
    Entry{LetterKey('u'), 0x16, 'u', 'U'},
    Entry{LetterKey('i'), 0x17, 'i', 'I'},
    Entry{LetterKey('o'), 0x18, 'o', 'O'},
    Entry{LetterKey('p'), 0x19, 'p', 'P'},
    Entry{KeyUsage::kLeftBracket, 0x1A, '[', '{'},
    Entry{KeyUsage::kRightBracket, 0x1B, ']', '}'},
    Entry{KeyUsage::kReturn, 0x1C, 0x0D, 0x0D},
    Entry{LetterKey('a'), 0x1E, 'a', 'A'},
    Entry{LetterKey('s'), 0x1F, 's', 'S'},
    Entry{LetterKey('d'), 0x20, 'd', 'D'},
    Entry{LetterKey('f'), 0x21, 'f', 'F'},
    Entry{LetterKey('g'), 0x22, 'g', 'G'},
    Entry{LetterKey('h'), 0x23, 'h', 'H'},
    Entry{LetterKey('j'), 0x24, 'j', 'J'},
    Entry{LetterKey('k'), 0x25, 'k', 'K'},
    Entry{LetterKey('l'), 0x26, 'l', 'L'},
    Entry{KeyUsage::kSemicolon, 0x27, ';', ':'},
    Entry{KeyUsage::kApostrophe, 0x28, '\'', '"'},
    Entry{KeyUsage::kGrave, 0x29, '`', '~'},
    Entry{KeyUsage::kBackslash, 0x2B, '\\', '|'},
    Entry{LetterKey('z'), 0x2C, 'z', 'Z'},
    Entry{LetterKey('x'), 0x2D, 'x', 'X'},
    Entry{LetterKey('c'), 0x2E, 'c', 'C'},
    Entry{LetterKey('v'), 0x2F, 'v', 'V'},
    Entry{LetterKey('b'), 0x30, 'b', 'B'},
    Entry{LetterKey('n'), 0x31, 'n', 'N'},
    Entry{LetterKey('m'), 0x32, 'm', 'M'},
    Entry{KeyUsage::kComma, 0x33, ',', '<'},
    Entry{KeyUsage::kPeriod, 0x34, '.', '>'},
    Entry{KeyUsage::kSlash, 0x35, '/', '?'},
    Entry{KeyUsage::kKeypadMultiply, 0x37, '*', '*'},
    Entry{KeyUsage::kSpace, 0x39, ' ', ' '},
    Entry{FunctionKey(1), 0x3B, 0, 0},
    Entry{FunctionKey(2), 0x3C, 0, 0},
    Entry{FunctionKey(3), 0x3D, 0, 0},
    Entry{FunctionKey(4), 0x3E, 0, 0},
    Entry{FunctionKey(5), 0x3F, 0, 0},
    Entry{FunctionKey(6), 0x40, 0, 0},
    Entry{FunctionKey(7), 0x41, 0, 0},
    Entry{FunctionKey(8), 0x42, 0, 0},
    Entry{FunctionKey(9), 0x43, 0, 0},
    Entry{FunctionKey(10), 0x44, 0, 0},
    Entry{KeyUsage::kHome, 0x47, 0, 0},
    Entry{KeyUsage::kUp, 0x48, 0, 0},
    Entry{KeyUsage::kPageUp, 0x49, 0, 0},
    Entry{KeyUsage::kKeypadMinus, 0x4A, '-', '-'},
    Entry{KeyUsage::kLeft, 0x4B, 0, 0},
    Entry{KeyUsage::kRight, 0x4D, 0, 0},
    Entry{KeyUsage::kKeypadPlus, 0x4E, '+', '+'},
    Entry{KeyUsage::kEnd, 0x4F, 0, 0},
    Entry{KeyUsage::kDown, 0x50, 0, 0},
    Entry{KeyUsage::kPageDown, 0x51, 0, 0},
    Entry{KeyUsage::kInsert, 0x52, 0, 0},
    Entry{KeyUsage::kDelete, 0x53, 0, 0},
    Entry{KeyUsage::kKeypadEnter, 0x1C, 0x0D, 0x0D},
};

}  // namespace

std::optional<PcKey> PcKeyFor(const KeyPress& press) {
  const bool shift = press.modifiers.shift;
  const bool caps = press.modifiers.caps_lock;
  for (const Entry& e : kKeys) {
    if (e.key != press.key) continue;
    const bool letter = e.plain >= 'a' && e.plain <= 'z';
    const bool upper = letter ? shift != caps : shift;
    return PcKey{e.scan_code, static_cast<std::uint8_t>(upper ? e.shifted : e.plain)};
  }
  return std::nullopt;
}

}  // namespace host
