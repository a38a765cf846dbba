// The card's registers as a program has left them, every index and flip-flop included: what an
// observer of the port traffic needs to start from to follow the card exactly.
#pragma once

#include <cstdint>

#include "pc/vga/vga_dac.h"
#include "pc/vga/vga_registers.h"

namespace pc {

struct VgaState {
  MiscOutput misc;
  SequencerRegisters seq;
  GraphicsRegisters gc;
  CrtcRegisters crtc;
  AttributeRegisters attr;
  std::uint8_t seq_index = 0;
  std::uint8_t gc_index = 0;
  std::uint8_t crtc_index = 0;
  std::uint8_t attribute_index = 0;  // bit 5: Palette Address Source
  bool attribute_wants_index = true;
  DacState dac;

  bool operator==(const VgaState& o) const {
    return misc.raw == o.misc.raw && seq.r == o.seq.r && gc.r == o.gc.r && crtc.r == o.crtc.r &&
           attr.r == o.attr.r && seq_index == o.seq_index && gc_index == o.gc_index &&
           crtc_index == o.crtc_index && attribute_index == o.attribute_index &&
           attribute_wants_index == o.attribute_wants_index && dac == o.dac;
  }
};

}  // namespace pc
