/*
 * Builds number texts from their arguments alone, keeping no state between calls.
 */
#include "host/core/beam_view/words.h"

namespace host::words {

std::string Hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  // Filled from the right, so higher digits are dropped: 0x17D in two digits is "7Dh".
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text + "h";
}

std::string BitList(unsigned mask, int bits, int first) {
  std::string text;
  // Mask 5 with `first` 8 gives "8, 10".
  for (int b = 0; b < bits; ++b) {
    if (!(mask & (1u << b))) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(first + b);
  }
  return text.empty() ? "none" : text;
}

}  // namespace host::words
