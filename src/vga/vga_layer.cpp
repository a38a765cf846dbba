#include "vga/vga_layer.h"

namespace vga {

// The waits spin on the status port and never time out; each read is one bus cycle, which is
// what moves the beam along.

void VgaLayer::WaitRetraceStart() {
  const pc::Routine routine(face_, "WaitRetraceStart");
  face_.In8Until(kInputStatus1Port, kVerticalRetrace, 0);
  face_.In8Until(kInputStatus1Port, kVerticalRetrace, kVerticalRetrace);
}

void VgaLayer::WaitRetraceEnd() {
  const pc::Routine routine(face_, "WaitRetraceEnd");
  face_.In8Until(kInputStatus1Port, kVerticalRetrace, kVerticalRetrace);
  face_.In8Until(kInputStatus1Port, kVerticalRetrace, 0);
}

void VgaLayer::WaitBlank() {
  const pc::Routine routine(face_, "WaitBlank");
  face_.In8Until(kInputStatus1Port, kDisplayDisabled, 0);
  face_.In8Until(kInputStatus1Port, kDisplayDisabled, kDisplayDisabled);
}

void VgaLayer::SetMode(std::uint8_t mode) {
  const pc::Routine routine(face_, "SetMode");
  pc::Regs regs;
  regs.ax = mode;  // AH = 00h, set video mode
  face_.Int86(0x10, regs);
}

void VgaLayer::SetMode13() {
  const pc::Routine routine(face_, "SetMode13");
  SetMode(0x13);
  ClearScreen();
}

void VgaLayer::SetTextMode() {
  const pc::Routine routine(face_, "SetTextMode");
  SetMode(0x03);
}

void VgaLayer::ClearScreen() {
  pc::Memory& mem = face_.memory();
  const std::uint32_t screen = std::uint32_t{kScreenSegment} << 4;
  for (std::uint32_t offset = 0; offset < kScreenBytes; offset += 4)
    mem.Write32(screen + offset, 0);
}

void VgaLayer::SetRefresh(bool on) {
  const pc::Routine routine(face_, "SetRefresh");
  pc::Regs regs;
  regs.ax = on ? 0x1200 : 0x1201;  // AH = 12h, AL = 0 enable / 1 disable
  regs.bx = 0x0036;                // BL = 36h, video refresh control
  face_.Int86(0x10, regs);
}

void VgaLayer::ScreenOff() {
  const pc::Routine routine(face_, "ScreenOff");
  SetRefresh(false);
}
void VgaLayer::ScreenOn() {
  const pc::Routine routine(face_, "ScreenOn");
  SetRefresh(true);
}

void VgaLayer::SetRGB(std::uint16_t index, std::uint16_t red, std::uint16_t green,
                      std::uint16_t blue) {
  const pc::Routine routine(face_, "SetRGB");
  face_.Out8(kDacWriteIndexPort, static_cast<std::uint8_t>(index));
  face_.Out8(kDacDataPort, static_cast<std::uint8_t>(red));
  face_.Out8(kDacDataPort, static_cast<std::uint8_t>(green));
  face_.Out8(kDacDataPort, static_cast<std::uint8_t>(blue));
}

// One string output of all 768 bytes, no waits in between: a caller that wants a clean change
// waits for the retrace first.
void VgaLayer::LoadPalette(pc::FarPtr palette) {
  const pc::Routine routine(face_, "LoadPalette");
  face_.Out8(kDacWriteIndexPort, 0);
  face_.OutString8(kDacDataPort, palette, 768);
}

void VgaLayer::ReadPalette(pc::FarPtr palette) {
  const pc::Routine routine(face_, "ReadPalette");
  pc::Regs regs;
  regs.ax = 0x1017;  // read a block of DAC registers
  regs.bx = 0;
  regs.cx = 256;
  regs.es = palette.segment;
  regs.dx = palette.offset;
  face_.Int86(0x10, regs);
}

void VgaLayer::BrightenEntry(std::uint16_t index) {
  const pc::Routine routine(face_, "BrightenEntry");
  face_.Out8(kDacReadIndexPort, static_cast<std::uint8_t>(index));
  std::uint8_t rgb[3];
  for (std::uint8_t& c : rgb) c = face_.In8(kDacDataPort);
  for (std::uint8_t& c : rgb) c = static_cast<std::uint8_t>(c < 63 ? c + 1 : c);
  face_.Out8(kDacWriteIndexPort, static_cast<std::uint8_t>(index));
  for (std::uint8_t c : rgb) face_.Out8(kDacDataPort, c);
}

}  // namespace vga
