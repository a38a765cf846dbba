#include "pc/vga/character_rom.h"

extern "C" const std::uint8_t pc_vga_cp437_font_bytes[];
extern "C" const std::uint64_t pc_vga_cp437_font_size;

namespace pc {

std::span<const std::uint8_t> Cp437Font8x16() {
  return {pc_vga_cp437_font_bytes, static_cast<std::size_t>(pc_vga_cp437_font_size)};
}

}  // namespace pc
