#include "pc/vga/vga.h"

namespace pc {

Vga::Vga(Clock& clock) : clock_(clock), planes_(4 * 65536) {}
Vga::~Vga() = default;

void Vga::ClaimPorts(IoBus& bus) { bus.Claim(0x3B0, 0x3DF, *this); }

std::uint8_t Vga::In8(std::uint16_t) { return 0xFF; }
void Vga::Out8(std::uint16_t, std::uint8_t) {}
std::uint8_t Vga::Read8(std::uint32_t offset) { return planes_[offset & 0xFFFF]; }
void Vga::Write8(std::uint32_t offset, std::uint8_t value) { planes_[offset & 0xFFFF] = value; }

}  // namespace pc
