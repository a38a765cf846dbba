// The register ports as a program reads and writes them, and the video BIOS services.
#include <array>

#include "vga_card_fixture.h"

namespace vga_card {
namespace {

using PortsAndBios = VgaCardTest;

TEST_F(PortsAndBios, ReadingADacBlockReturnsWhatWasLastWritten) {
  SetMode(0x13);
  m.Out8(pc::kDacWriteIndexPort, 0);
  std::array<std::uint8_t, 768> written;
  for (int i = 0; i < 768; ++i) {
    written[i] = static_cast<std::uint8_t>((i * 37 + i / 3) & 63);
    m.Out8(pc::kDacDataPort, written[i]);
  }
  const pc::FarPtr buffer{0x3000, 0x0010};
  pc::Regs r;
  r.ax = 0x1017;
  r.bx = 0;
  r.cx = 256;
  r.es = buffer.segment;
  r.dx = buffer.offset;
  m.Int86(0x10, r);
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(m.memory().Read8(buffer + static_cast<std::uint16_t>(i)), written[i]) << i;
  }

  r.ax = 0x1017;
  r.bx = 100;
  r.cx = 2;
  m.memory().Fill(buffer, 0xEE, 8);
  m.Int86(0x10, r);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.memory().Read8(buffer + i), written[300 + i]);
  EXPECT_EQ(m.memory().Read8(buffer + 6), 0xEE);
}

TEST_F(PortsAndBios, DacIndexesAdvanceOneEntryPerThreeComponents) {
  SetDac(10, 1, 2, 3);
  m.Out8(pc::kDacDataPort, 4);  // entry 11 goes on from here
  m.Out8(pc::kDacDataPort, 5);
  m.Out8(pc::kDacDataPort, 0xC6);  // only six bits are kept
  EXPECT_EQ(m.In8(pc::kDacWriteIndexPort), 12);
  EXPECT_EQ(m.In8(pc::kDacReadIndexPort) & 3, 0);
  m.Out8(pc::kDacReadIndexPort, 10);
  EXPECT_EQ(m.In8(pc::kDacReadIndexPort) & 3, 3);
  for (int expected : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(m.In8(pc::kDacDataPort), expected);
}

TEST_F(PortsAndBios, DefaultPalettesAreTheBiosOnes) {
  const auto entry = [&](int i) {
    m.Out8(pc::kDacReadIndexPort, static_cast<std::uint8_t>(i));
    std::array<int, 3> rgb;
    for (int& c : rgb) c = m.In8(pc::kDacDataPort);
    return rgb;
  };
  using E = std::array<int, 3>;
  EXPECT_EQ(entry(6), (E{0x2A, 0x2A, 0x00})) << "text colour 6 is the 64-colour entry 6";
  EXPECT_EQ(entry(0x14), (E{0x2A, 0x15, 0x00}));
  EXPECT_EQ(entry(0x3F), (E{0x3F, 0x3F, 0x3F}));
  SetMode(0x13);
  struct Case {
    int index;
    E rgb;
  };
  const Case cases[] = {
      {1, {0x00, 0x00, 0x2A}},   {6, {0x2A, 0x15, 0x00}},   {15, {0x3F, 0x3F, 0x3F}},
      {16, {0x00, 0x00, 0x00}},  {23, {0x18, 0x18, 0x18}},  {31, {0x3F, 0x3F, 0x3F}},
      {32, {0x00, 0x00, 0x3F}},  {33, {0x10, 0x00, 0x3F}},  {40, {0x3F, 0x00, 0x00}},
      {55, {0x00, 0x10, 0x3F}},  {56, {0x1F, 0x1F, 0x3F}},  {80, {0x2D, 0x2D, 0x3F}},
      {104, {0x00, 0x00, 0x1C}}, {176, {0x00, 0x00, 0x10}}, {247, {0x0B, 0x0C, 0x10}},
      {248, {0, 0, 0}},          {255, {0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(entry(c.index), c.rgb) << c.index;
}

TEST_F(PortsAndBios, AttributeFlipFlopAndPaletteAddressSource) {
  SetMode(0x13);
  SetDac(0, 0, 0, 0);
  SetDac(0x22, 50, 40, 30);
  Status();
  m.Out8(pc::kAttributePort, 0x11);  // overscan colour, with the palette disconnected
  m.Out8(pc::kAttributePort, 0x22);
  EXPECT_EQ(m.In8(pc::kAttributePort), 0x11);
  EXPECT_EQ(m.In8(pc::kAttributeReadPort), 0x22);
  const FrameCapture& border = NextFrame();
  EXPECT_EQ(border.Pixel(0, 0), Rgb(50, 40, 30));
  EXPECT_EQ(border.Pixel(319, 399), Rgb(50, 40, 30));

  // Half a pair, then a status read: the next write is an index again.
  m.Out8(pc::kAttributePort, 0x33);
  Status();
  m.Out8(pc::kAttributePort, 0x20);
  EXPECT_EQ(m.In8(pc::kAttributePort), 0x20);
  EXPECT_EQ(NextFrame().Pixel(0, 0), Rgb(0, 0, 0));
}

TEST_F(PortsAndBios, CrtcProtectKeepsTheTimingRegistersButNotLineCompareBit8) {
  SetMode(0x13);
  const std::uint8_t overflow = ReadIndexed(pc::kCrtcIndexPort, 0x07);
  WriteIndexed(pc::kCrtcIndexPort, 0x00, 0x12);
  WriteIndexed(pc::kCrtcIndexPort, 0x07, 0x00);
  EXPECT_EQ(ReadIndexed(pc::kCrtcIndexPort, 0x00), 0x5F);
  EXPECT_EQ(ReadIndexed(pc::kCrtcIndexPort, 0x07), overflow & ~0x10);
  WriteIndexed(pc::kCrtcIndexPort, 0x11, 0x0E);
  WriteIndexed(pc::kCrtcIndexPort, 0x00, 0x12);
  EXPECT_EQ(ReadIndexed(pc::kCrtcIndexPort, 0x00), 0x12);
}

TEST_F(PortsAndBios, ModeSetsGoThroughTheBusAndLeaveTheBiosDataArea) {
  pc::Nanos before = m.clock().now();
  SetMode(0x13);
  EXPECT_GT(m.clock().now() - before, 800 * pc::kIoCycleNs) << "registers and 768 DAC bytes";
  EXPECT_EQ(m.memory().Read8(pc::Bios::kVideoMode), 0x13);
  EXPECT_EQ(ReadIndexed(pc::kSequencerIndexPort, 0x04), 0x0E);
  EXPECT_EQ(m.In8(pc::kMiscOutputReadPort), 0x63);

  m.memory().Write8(kWindow + 5, 9);
  SetMode(0x93);  // bit 7: keep memory
  EXPECT_EQ(m.memory().Read8(kWindow + 5), 9);
  SetMode(0x03);
  EXPECT_EQ(m.memory().Read8(pc::Bios::kVideoMode), 0x03);
  EXPECT_EQ(m.memory().Read16(0xB8000), 0x0720);
  EXPECT_EQ(m.memory().Read16(0xB8000 + 2 * 1999), 0x0720);
  EXPECT_EQ(m.memory().Read8(0xA0000), 0xFF) << "text mode maps only B8000h";

  pc::Regs r;
  r.ax = 0x1A00;
  m.Int86(0x10, r);
  EXPECT_EQ(r.al(), 0x1A);
  EXPECT_EQ(r.bl(), 0x08);
}

TEST_F(PortsAndBios, RefreshOffShowsBlackUntilTurnedBackOnOrTheNextModeSet) {
  SetMode(0x13);
  SetDac(0, 20, 20, 20);
  const auto refresh = [&](std::uint8_t al) {
    pc::Regs r;
    r.ax = static_cast<std::uint16_t>(0x1200 | al);
    r.bx = 0x0036;
    m.Int86(0x10, r);
    EXPECT_EQ(r.al(), 0x12);
  };
  refresh(0x01);
  const FrameCapture& off = NextFrame();
  EXPECT_TRUE(off.record.screen_off);
  EXPECT_EQ(off.Pixel(100, 100), 0u);
  refresh(0x00);
  const FrameCapture& on = NextFrame();
  EXPECT_FALSE(on.record.screen_off);
  EXPECT_EQ(on.Pixel(100, 100), Rgb(20, 20, 20));
  refresh(0x01);
  SetMode(0x13);
  EXPECT_FALSE(NextFrame().record.screen_off);
}

}  // namespace
}  // namespace vga_card
