// The register sets and palettes the video BIOS loads for the modes it supports, after IBM's VGA
// BIOS parameter tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "pc/vga/vga_registers.h"

namespace pc {

struct ModeTable {
  std::uint8_t mode;
  std::uint8_t misc_output;
  std::array<std::uint8_t, SequencerRegisters::kCount> sequencer;  // 00h is the reset register
  std::array<std::uint8_t, CrtcRegisters::kCount> crtc;
  std::array<std::uint8_t, AttributeRegisters::kCount> attribute;
  std::array<std::uint8_t, GraphicsRegisters::kCount> graphics;
  std::uint8_t text_columns;
  // For the modes a CGA has too, the values its mode select (3D8h) and colour select (3D9h)
  // registers would hold, which the BIOS keeps for programs written for it.
  std::optional<std::uint8_t> cga_mode_select;
  std::optional<std::uint8_t> cga_palette;
  // DAC entries loaded from 0 up, three 6-bit components each; the rest are set to black.
  std::span<const std::uint8_t> palette;
};

// Mode 13h: 320 x 200, 256 colours, chain-4.
const ModeTable& Mode13Table();
// Mode 03h: 80 x 25 text, 9-dot characters.
const ModeTable& Mode03Table();

}  // namespace pc
