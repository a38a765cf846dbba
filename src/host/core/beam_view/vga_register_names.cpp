/*
 * Turns a VGA register file and an index into display text, and a file into its short name.
 * VgaRegisterName picks the file's constant table and From looks the index up there. The attribute
 * file is answered in place instead, because its first sixteen registers share one numbered name.
 * Nothing is kept between calls.
 */
#include "host/core/beam_view/vga_register_names.h"

#include <array>

#include "host/core/beam_view/words.h"

namespace host {

namespace {

// In these tables a name's position is its register index, so a name put in or moved renames the
// ones after it. The array size must match the list: a larger one leaves null pointers at the end,
// which From would try to make a string of.
constexpr std::array<const char*, 5> kSequencer = {"Reset", "Clocking Mode", "Map Mask",
                                                   "Character Map Select", "Memory Mode"};
constexpr std::array<const char*, 9> kGraphics = {
    "Set/Reset",     "Enable Set/Reset", "Color Compare",    "Data Rotate", "Read Map Select",
    "Graphics Mode", "Miscellaneous",    "Color Don't Care", "Bit Mask"};
// Counted from 0: entry 12 (0Ch) is "Start Address High" and entry 24 (18h) is "Line Compare".
constexpr std::array<const char*, 25> kCrtc = {"Horizontal Total",
                                               "End Horizontal Display",
                                               "Start Horizontal Blanking",
                                               "End Horizontal Blanking",
                                               "Start Horizontal Retrace",
                                               "End Horizontal Retrace",
                                               "Vertical Total",
                                               "Overflow",
                                               "Preset Row Scan",
                                               "Maximum Scan Line",
                                               "Cursor Start",
                                               "Cursor End",
                                               "Start Address High",
                                               "Start Address Low",
                                               "Cursor Location High",
                                               "Cursor Location Low",
                                               "Vertical Retrace Start",
                                               "Vertical Retrace End",
                                               "Vertical Display End",
                                               "Offset",
                                               "Underline Location",
                                               "Start Vertical Blanking",
                                               "End Vertical Blanking",
                                               "CRTC Mode Control",
                                               "Line Compare"};
// Entry 0 here is index 16, so the lookup takes 16 off: index 18 gives entry 2, "Color Plane
// Enable".
constexpr std::array<const char*, 5> kAttributeAbove15 = {"Attribute Mode Control",
                                                          "Overscan Color", "Color Plane Enable",
                                                          "Horizontal Pel Panning", "Color Select"};

// N comes from the table passed in, so the range check follows the table's size by itself.
template <std::size_t N>
std::string From(const std::array<const char*, N>& names, int index) {
  if (index >= 0 && index < static_cast<int>(N)) return names[static_cast<std::size_t>(index)];
  // Byte keeps the low eight bits only: index 25 in the CRTC gives "register 19h".
  return "register " + words::Byte(static_cast<unsigned>(index));
}

}  // namespace

std::string VgaRegisterName(VgaFile file, int index) {
  switch (file) {
    case VgaFile::kSequencer:
      return From(kSequencer, index);
    case VgaFile::kGraphics:
      return From(kGraphics, index);
    case VgaFile::kCrtc:
      return From(kCrtc, index);
    case VgaFile::kAttribute:
      // The palette number is decimal, unlike the hexadecimal fallback: index 10 is "Palette 10".
      if (index >= 0 && index < 16) return "Palette " + std::to_string(index);
      if (index < 16 + static_cast<int>(kAttributeAbove15.size()))
        return kAttributeAbove15[static_cast<std::size_t>(index - 16)];
      return "register " + words::Byte(static_cast<unsigned>(index));
  }
  // Reached only by a value that is none of the enumerators, as every case returns.
  return {};
}

// The names are string literals: they stay valid for the whole run and the caller must not free
// them.
const char* VgaFileName(VgaFile file) {
  switch (file) {
    case VgaFile::kSequencer:
      return "Sequencer";
    case VgaFile::kGraphics:
      return "Graphics";
    case VgaFile::kCrtc:
      return "CRTC";
    case VgaFile::kAttribute:
      return "Attribute";
  }
  return "";
}

}  // namespace host
