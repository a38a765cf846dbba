#include "pc/gus/gf1.h"

namespace pc {

Gf1::Gf1(Clock& clock, std::uint16_t base) : clock_(clock), base_(base) {}
Gf1::~Gf1() = default;

// The card answers at base + 0..Fh and base + 102h..107h; base + 100h and 101h (MIDI) are left
// to the open bus, so that port 300h stays nobody's even with the card at 200h.
void Gf1::ClaimPorts(IoBus& bus) {
  bus.Claim(base_, static_cast<std::uint16_t>(base_ + 0xF), *this);
  bus.Claim(static_cast<std::uint16_t>(base_ + 0x102), static_cast<std::uint16_t>(base_ + 0x107), *this);
}

void Gf1::Flush() {}
std::uint8_t Gf1::In8(std::uint16_t) { return 0xFF; }
void Gf1::Out8(std::uint16_t, std::uint8_t) {}

}  // namespace pc
