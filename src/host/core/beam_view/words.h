// The notation of the hardware manuals, for the beam view's texts: hexadecimal in capitals with
// an h after it, the arrows of a write and a read.
#pragma once

#include <cstdint>
#include <string>

namespace host::words {

inline constexpr const char* kWrite = " \u2190 ";  // "register <- value"
inline constexpr const char* kRead = " \u2192 ";   // "register -> value"

// `digits` hexadecimal digits and an h: Hex(0x7D, 2) is "7Dh".
std::string Hex(unsigned value, int digits);
inline std::string Byte(unsigned value) {
  return Hex(value & 0xFF, 2);
}
inline std::string Word(unsigned value) {
  return Hex(value & 0xFFFF, 4);
}
inline std::string Dec(long long value) {
  return std::to_string(value);
}
// "0, 1, 2 and 3" style lists of the bits set in `mask`, counted from `first`.
std::string BitList(unsigned mask, int bits, int first = 0);

}  // namespace host::words
