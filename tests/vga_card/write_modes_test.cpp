// The graphics controller between the host and the planes: latches, write modes 0-3, read
// modes 0-1, and the memory map select.
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

class WriteModes : public VgaCardTest {
 protected:
  // Planar access, one byte offset per four pixels.
  void SetUp() override { SetWideUnchained(); }

  void SetPlanes(std::uint32_t offset, std::uint32_t plane_bytes) {
    for (int plane = 0; plane < 4; ++plane) {
      SelectPlanes(static_cast<std::uint8_t>(1 << plane));
      m.memory().Write8(kWindow + offset, static_cast<std::uint8_t>(plane_bytes >> (8 * plane)));
    }
    SelectPlanes(0x0F);
  }
  void Graphics(std::uint8_t index, std::uint8_t value) {
    WriteIndexed(pc::kGraphicsIndexPort, index, value);
  }
};

TEST_F(WriteModes, WriteModeOneAfterAReadCopiesAllFourPlanes) {
  SetPlanes(1000, 0x44332211);
  SetPlanes(2000, 0xDDCCBBAA);
  SelectPlanes(0x0F);
  Graphics(0x05, 0x41);
  m.memory().Read8(kWindow + 1000);
  m.memory().Write8(kWindow + 5000, 0x00);
  m.memory().Read8(kWindow + 2000);
  m.memory().Write8(kWindow + 5001, 0xFF);
  Graphics(0x05, 0x40);
  EXPECT_EQ(m.vga().PlaneWord(5000), 0x44332211u);
  EXPECT_EQ(m.vga().PlaneWord(5001), 0xDDCCBBAAu);
  EXPECT_EQ(m.vga().PlaneWord(4999), 0u);
  EXPECT_EQ(m.vga().PlaneWord(5002), 0u);
}

TEST_F(WriteModes, EachModeCombinesDataSetResetLatchesAndBitMask) {
  struct Case {
    const char* what;
    std::uint8_t mode, set_reset, enable, rotate_op, bit_mask, map_mask, value;
    std::uint32_t expected;  // plane 3 .. plane 0
  };
  // Each case starts with planes 0..3 = F0h, 0Fh, AAh, 55h in the latches and 0 in memory.
  const Case cases[] = {
      {"mode 0 plain", 0x40, 0x0, 0x0, 0x00, 0xFF, 0x0F, 0x3C, 0x3C3C3C3C},
      {"mode 0 map mask", 0x40, 0x0, 0x0, 0x00, 0xFF, 0x05, 0x3C, 0x003C003C},
      {"mode 0 set/reset", 0x40, 0x5, 0xF, 0x00, 0xFF, 0x0F, 0x3C, 0x00FF00FF},
      {"mode 0 set/reset two planes", 0x40, 0x1, 0x3, 0x00, 0xFF, 0x0F, 0x3C, 0x3C3C00FF},
      {"mode 0 rotate", 0x40, 0x0, 0x0, 0x04, 0xFF, 0x0F, 0x3C, 0xC3C3C3C3},
      {"mode 0 and", 0x40, 0x0, 0x0, 0x08, 0xFF, 0x0F, 0x3C, 0x14280C30},
      {"mode 0 or", 0x40, 0x0, 0x0, 0x10, 0xFF, 0x0F, 0x3C, 0x7DBE3FFC},
      {"mode 0 xor", 0x40, 0x0, 0x0, 0x18, 0xFF, 0x0F, 0x3C, 0x699633CC},
      {"mode 0 bit mask", 0x40, 0x0, 0x0, 0x00, 0x0F, 0x0F, 0xFF, 0x5FAF0FFF},
      {"mode 1 latches", 0x41, 0x0, 0x0, 0x18, 0x00, 0x0F, 0x3C, 0x55AA0FF0},
      {"mode 2 colour", 0x42, 0x0, 0x0, 0x00, 0xFF, 0x0F, 0x06, 0x00FFFF00},
      {"mode 2 bit mask", 0x42, 0x0, 0x0, 0x00, 0xF0, 0x0F, 0x09, 0xF50A0FF0},
      {"mode 3 value masks set/reset", 0x43, 0x9, 0x0, 0x00, 0xFF, 0x0F, 0xF0, 0xF50A0FF0},
      {"mode 3 with bit mask", 0x43, 0x9, 0x0, 0x00, 0x3C, 0x0F, 0xF0, 0x758A0FF0},
  };
  for (const Case& c : cases) {
    SetPlanes(300, 0x55AA0FF0);
    m.memory().Read8(kWindow + 300);
    SetPlanes(300, 0);
    Graphics(0x00, c.set_reset);
    Graphics(0x01, c.enable);
    Graphics(0x03, c.rotate_op);
    Graphics(0x08, c.bit_mask);
    Graphics(0x05, c.mode);
    SelectPlanes(c.map_mask);
    m.memory().Write8(kWindow + 300, c.value);
    EXPECT_EQ(m.vga().PlaneWord(300), c.expected) << c.what;
    for (std::uint8_t i : {0, 1, 3}) Graphics(i, 0);
    Graphics(0x08, 0xFF);
    Graphics(0x05, 0x40);
  }
}

TEST_F(WriteModes, ReadModesReturnOnePlaneOrTheColourCompare) {
  SetPlanes(77, 0xFF00F00F);
  for (int plane = 0; plane < 4; ++plane) {
    Graphics(0x04, static_cast<std::uint8_t>(plane));
    EXPECT_EQ(m.memory().Read8(kWindow + 77), (0xFF00F00Fu >> (8 * plane)) & 0xFF);
  }
  struct Case {
    std::uint8_t compare, dont_care, expected;
  };
  // Bits 0-3 hold colour 1001b, bits 4-7 colour 1010b.
  const Case cases[] = {{0x9, 0xF, 0x0F}, {0xA, 0xF, 0xF0}, {0x8, 0x8, 0xFF},
                        {0x1, 0x3, 0x0F}, {0x0, 0x0, 0xFF}, {0x5, 0xF, 0x00}};
  Graphics(0x05, 0x48);
  for (const Case& c : cases) {
    Graphics(0x02, c.compare);
    Graphics(0x07, c.dont_care);
    EXPECT_EQ(m.memory().Read8(kWindow + 77), c.expected)
        << int(c.compare) << " care " << int(c.dont_care);
  }
}

TEST_F(WriteModes, MemoryMapSelectDecidesWhereTheWindowAnswers) {
  SetPlanes(0x20, 0x5A5A5A5A);
  struct Case {
    std::uint8_t map;
    std::uint32_t visible, hidden;
  };
  const Case cases[] = {{0x0, 0xB0020, 0xC0020},
                        {0x1, 0xA0020, 0xB0020},
                        {0x2, 0xB0020, 0xA0020},
                        {0x3, 0xB8020, 0xB0020}};
  for (const Case& c : cases) {
    Graphics(0x06, static_cast<std::uint8_t>(c.map << 2 | 1));
    if (c.map != 0) {
      EXPECT_EQ(m.memory().Read8(c.hidden), 0xFF) << int(c.map);
    }
    EXPECT_EQ(m.memory().Read8(c.visible), 0x5A) << int(c.map);
    m.memory().Write8(c.hidden, 0x11);
    EXPECT_EQ(m.vga().PlaneWord(0x20), 0x5A5A5A5Au) << int(c.map);
  }
}

}  // namespace
}  // namespace vga_card
