// The BIOS data area as the video BIOS leaves it, where programs look up the mode, the cursor and
// the EGA/VGA's configuration, and the cursor emulation that turns a CGA program's cursor shape
// into the taller cells of the VGA's text mode.
#include "pc/vga/text_screen.h"
#include "pc/vga/video_bios.h"
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

class VideoBiosData : public VgaCardTest {
 protected:
  pc::Regs Call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    m.Int86(0x10, r);
    return r;
  }
  void SetCursorEmulation(bool on) { EXPECT_EQ(Call(on ? 0x1200 : 0x1201, 0x0034).al(), 0x12); }
  std::uint16_t CrtcCursorShape() {
    return static_cast<std::uint16_t>(ReadIndexed(pc::kCrtcIndexPort, 0x0A) << 8 |
                                      ReadIndexed(pc::kCrtcIndexPort, 0x0B));
  }
};

struct Field {
  const char* what;
  std::uint32_t address;
  bool word;
  std::uint16_t value;
};

// Mode 03h with 9 x 16 characters on a colour VGA, as the IBM VGA BIOS leaves the data area.
constexpr Field kMode03[] = {
    {"mode", 0x449, false, 0x03},
    {"columns", 0x44A, true, 80},
    {"page length", 0x44C, true, 0x1000},
    {"page start", 0x44E, true, 0},
    {"cursor of page 0", 0x450, true, 0},
    {"cursor type, CGA lines 6-7", 0x460, true, 0x0607},
    {"active page", 0x462, false, 0},
    {"CRTC port", 0x463, true, 0x3D4},
    {"CGA mode select: 80 x 25 text, video on, blink", 0x465, false, 0x29},
    {"CGA palette", 0x466, false, 0x30},
    {"rows less one", 0x484, false, 24},
    {"character height", 0x485, true, 16},
    {"256 KB, memory cleared, cursor emulated", 0x487, false, 0x60},
    {"EGA switches 1001b, feature inputs all ones", 0x488, false, 0xF9},
    {"VGA active, 400-line text, display switching", 0x489, false, 0x51},
    {"display combination: colour VGA alone", 0x48A, false, 0x0B},
};

TEST_F(VideoBiosData, Mode03LeavesTheDataAreaAsTheIbmBiosDoes) {
  const auto check = [](pc::Machine& machine) {
    for (const Field& f : kMode03) {
      const std::uint16_t value =
          f.word ? machine.memory().Read16(f.address) : machine.memory().Read8(f.address);
      EXPECT_EQ(value, f.value) << f.what;
    }
  };
  {
    SCOPED_TRACE("at power-on");
    check(m);
  }
  {
    SCOPED_TRACE("at power-on over memory that was not cleared");
    pc::Machine filled(pc::MachineConfig{.gus_base = std::nullopt, .power_on_pattern = true});
    check(filled);
  }
  {
    SCOPED_TRACE("after mode 13h and back");
    SetMode(0x13);
    SetMode(0x03);
    check(m);
  }
  const pc::Regs combination = Call(0x1A00);
  EXPECT_EQ(combination.al(), 0x1A);
  EXPECT_EQ(combination.bx, 0x0008) << "VGA with a colour display, no second one";
}

// Bit 7 of a mode set keeps video memory; the data area says so, and so does the mode the BIOS
// reports.
TEST_F(VideoBiosData, AModeSetThatKeepsMemoryIsNotedAndReported) {
  SetMode(0x83);
  EXPECT_EQ(m.memory().Read8(pc::VideoBios::kVideoControl), 0xE0);
  EXPECT_EQ(Call(0x0F00).al(), 0x83);
  SetMode(0x03);
  EXPECT_EQ(m.memory().Read8(pc::VideoBios::kVideoControl), 0x60);
  EXPECT_EQ(Call(0x0F00).al(), 0x03);
}

// A shape in the CGA's 8-line cell lands on the VGA's 16 lines while the BIOS emulates the
// cursor; the data area and function 03h give the shape back as the program set it.
TEST_F(VideoBiosData, CursorEmulationMovesCgaShapesOntoTheTallerCell) {
  struct Case {
    const char* what;
    bool emulation;
    std::uint16_t shape;  // CH start, CL end
    std::uint16_t crtc;   // CRTC 0Ah, 0Bh
  };
  const Case cases[] = {
      {"the CGA underline", true, 0x0607, 0x0D0E},
      {"a full block", true, 0x0007, 0x000E},
      {"the lower half", true, 0x0407, 0x0B0E},
      {"the upper half", true, 0x0003, 0x0003},
      {"a shape beyond the CGA's cell", true, 0x0B0C, 0x0B0C},
      {"no cursor", true, 0x2007, 0x2007},
      {"emulation off: the CGA underline", false, 0x0607, 0x0607},
      {"emulation off: the lower half", false, 0x0407, 0x0407},
      {"emulation back on", true, 0x0607, 0x0D0E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCursorEmulation(c.emulation);
    EXPECT_EQ(m.memory().Read8(pc::VideoBios::kVideoControl) & 0x01, c.emulation ? 0 : 1);
    Call(0x0100, 0, c.shape);
    EXPECT_EQ(CrtcCursorShape(), c.crtc);
    EXPECT_EQ(m.memory().Read16(pc::TextScreen::kCursorType), c.shape);
    EXPECT_EQ(Call(0x0300).cx, c.shape);
  }
}

// A mode set keeps the emulation as it was set; without it the data area holds the CRTC's shape.
TEST_F(VideoBiosData, AModeSetKeepsTheEmulationAndSetsTheModesShape) {
  for (const bool emulation : {false, true}) {
    SCOPED_TRACE(emulation ? "emulated" : "not emulated");
    SetCursorEmulation(emulation);
    SetMode(0x03);
    EXPECT_EQ(m.memory().Read8(pc::VideoBios::kVideoControl), emulation ? 0x60 : 0x61);
    EXPECT_EQ(m.memory().Read16(pc::TextScreen::kCursorType), emulation ? 0x0607 : 0x0D0E);
    EXPECT_EQ(CrtcCursorShape(), 0x0D0E);
  }
  const pc::Regs refused = Call(0x1202, 0x0034);
  EXPECT_EQ(refused.al(), 0x02) << "only 0 and 1 are settings";
  EXPECT_EQ(m.memory().Read8(pc::VideoBios::kVideoControl), 0x60);
}

}  // namespace
}  // namespace vga_card
