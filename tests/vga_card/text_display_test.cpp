// Mode 03h as the card shows it: 80 x 25 cells of 9 x 16 dots, each dot the foreground or the
// background colour of its cell's attribute as the glyph in plane 2 says, with the 9th column,
// character blink, background intensity, the underline and the cursor.
#include <array>

#include "pc/vga/character_rom.h"
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

constexpr std::uint32_t kTextWindow = 0xB8000;

class TextDisplay : public VgaCardTest {
 protected:
  // The 16 attribute colours, read back through the attribute controller and the DAC.
  void SetUp() override {
    for (int c = 0; c < 16; ++c) {
      Status();
      m.Out8(pc::kAttributePort, static_cast<std::uint8_t>(0x20 | c));
      const std::uint8_t dac = m.In8(pc::kAttributeReadPort);
      Status();
      m.Out8(pc::kDacReadIndexPort, dac);
      const int r = m.In8(pc::kDacDataPort), g = m.In8(pc::kDacDataPort),
                b = m.In8(pc::kDacDataPort);
      colours[c] = Rgb(r, g, b);
    }
  }
  void PutCell(int row, int column, std::uint8_t code, std::uint8_t attribute) {
    const std::uint32_t at = kTextWindow + 2 * (row * 80 + column);
    m.memory().Write8(at, code);
    m.memory().Write8(at + 1, attribute);
  }
  static int GlyphDot(std::uint8_t code, int line, int dot) {
    return (pc::Cp437Font8x16()[code * 16 + line] >> (7 - dot)) & 1;
  }
  // Frames from now on, each with its number, until `count` have been looked at.
  template <typename Check>
  void ForFrames(int count, Check check) {
    for (int i = 0; i < count; ++i) {
      const FrameCapture& f = NextFrame();
      ASSERT_EQ(f.record.width, 720);
      check(f, f.record.number);
    }
  }
  // Each dot of a cell: foreground where `lit` says so, else background.
  template <typename Lit>
  static int WrongDots(const FrameCapture& f, int row, int column, std::uint32_t fg,
                       std::uint32_t bg, Lit lit) {
    int wrong = 0;
    for (int line = 0; line < 16; ++line) {
      for (int dot = 0; dot < 9; ++dot) {
        const std::uint32_t want = lit(line, dot) ? fg : bg;
        wrong += f.Pixel(column * 9 + dot, row * 16 + line) != want;
      }
    }
    return wrong;
  }

  std::array<std::uint32_t, 16> colours{};
};

struct CellCase {
  const char* what;
  std::uint8_t code;
  std::uint8_t attribute;
  std::uint8_t mode_control;  // attribute register 10h; the mode set leaves 0Ch
  int fg, bg;
  bool ninth_copies_eighth;
  bool blinks;
};

TEST_F(TextDisplay, EachDotIsForegroundOrBackgroundAsTheGlyphAndTheAttributeSay) {
  const CellCase cases[] = {
      {"a letter, yellow on blue", 'A', 0x1E, 0x0C, 14, 1, false, false},
      {"a line graphic carries on into the 9th column", 0xC4, 0x07, 0x0C, 7, 0, true, false},
      {"the first of the line graphics", 0xC0, 0x20, 0x0C, 0, 2, true, false},
      {"the last of the line graphics", 0xDF, 0x4F, 0x0C, 15, 4, true, false},
      {"a full block fills all nine", 0xDB, 0x03, 0x0C, 3, 0, true, false},
      {"a shade below C0h leaves the 9th column to the background", 0xB1, 0x17, 0x0C, 7, 1, false,
       false},
      {"a letter above DFh likewise", 0xE0, 0x07, 0x0C, 7, 0, false, false},
      {"line graphics switched off", 0xC4, 0x07, 0x08, 7, 0, false, false},
      {"bit 7 blinks the character while blink is on", 'X', 0x8C, 0x0C, 12, 0, false, true},
      {"blink off: bit 7 brightens the background", 'X', 0xC1, 0x04, 1, 12, false, false},
      {"blink off: a bright white background", 'M', 0xF0, 0x04, 0, 15, false, false},
  };
  // The shade is chosen for a lit rightmost dot, which the 9th column must not repeat.
  int rightmost = 0;
  for (int line = 0; line < 16; ++line) rightmost += GlyphDot(0xB1, line, 7);
  ASSERT_GT(rightmost, 0);
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAttribute(0x10, c.mode_control);
    PutCell(2, 3, c.code, c.attribute);
    // The cursor (row 0, column 0 after the mode set) is nowhere near.
    ForFrames(40, [&](const FrameCapture& f, std::uint64_t number) {
      const bool blink_off_phase = (number / 16) % 2 == 1;
      const int wrong = WrongDots(f, 2, 3, colours[c.fg], colours[c.bg], [&](int line, int dot) {
        if (c.blinks && blink_off_phase) return 0;
        if (dot < 8) return GlyphDot(c.code, line, dot);
        return c.ninth_copies_eighth ? GlyphDot(c.code, line, 7) : 0;
      });
      ASSERT_EQ(wrong, 0) << "frame " << number;
    });
  }
}

TEST_F(TextDisplay, TheCursorBlinksOnItsCellInTheShapeTheBiosSets) {
  PutCell(3, 5, 'B', 0x2E);
  pc::Regs emulation;  // the shape goes to the CRTC as given
  emulation.ax = 0x1201;
  emulation.bx = 0x0034;
  m.Int86(0x10, emulation);
  pc::Regs shape;
  shape.ax = 0x0100;
  shape.cx = 0x0407;  // lines 4 to 7
  m.Int86(0x10, shape);
  pc::Regs place;
  place.ax = 0x0200;
  place.dx = 0x0305;  // row 3, column 5
  m.Int86(0x10, place);
  int lit_frames = 0;
  ForFrames(40, [&](const FrameCapture& f, std::uint64_t number) {
    const bool cursor_on = (number / 8) % 2 == 0;
    lit_frames += cursor_on;
    const int wrong = WrongDots(f, 3, 5, colours[14], colours[2], [&](int line, int dot) {
      if (cursor_on && line >= 4 && line <= 7) return 1;
      return dot < 8 ? GlyphDot('B', line, dot) : 0;
    });
    ASSERT_EQ(wrong, 0) << "frame " << number;
    // The cell the cursor left shows no trace of it.
    ASSERT_EQ(WrongDots(f, 0, 0, colours[7], colours[0], [](int, int) { return 0; }), 0);
  });
  EXPECT_GT(lit_frames, 10);
  EXPECT_LT(lit_frames, 30);

  shape.cx = 0x2407;  // bit 5: no cursor
  m.Int86(0x10, shape);
  ForFrames(16, [&](const FrameCapture& f, std::uint64_t number) {
    const int wrong = WrongDots(f, 3, 5, colours[14], colours[2], [&](int line, int dot) {
      return dot < 8 ? GlyphDot('B', line, dot) : 0;
    });
    ASSERT_EQ(wrong, 0) << "frame " << number;
  });
}

// The underline of the monochrome display: attributes with foreground 1 and background 0 in
// their low three bits each, on the line the underline location names.
TEST_F(TextDisplay, TheUnderlineLocationUnderlinesMonochromeUnderlineAttributes) {
  WriteIndexed(pc::kCrtcIndexPort, 0x14, 0x0F);
  struct Underline {
    std::uint8_t attribute;
    bool underlined;
  };
  const Underline cases[] = {{0x01, true}, {0x09, true}, {0x11, false}, {0x02, false}};
  for (int i = 0; i < 4; ++i) PutCell(5, i, 'u', cases[i].attribute);
  const FrameCapture& f = NextFrame();
  for (int i = 0; i < 4; ++i) {
    const Underline& c = cases[i];
    const int wrong = WrongDots(f, 5, i, colours[c.attribute & 15], colours[c.attribute >> 4],
                                [&](int line, int dot) {
                                  if (c.underlined && line == 15) return 1;
                                  return dot < 8 ? GlyphDot('u', line, dot) : 0;
                                });
    EXPECT_EQ(wrong, 0) << "attribute " << int{c.attribute};
  }
}

// The start address moves the screen by whole characters; the maximum scan line sets the rows'
// height, each row showing as many lines of its glyphs.
TEST_F(TextDisplay, StartAddressAndMaximumScanLinePickWhatTheScreenShows) {
  PutCell(1, 2, 'Q', 0x07);
  WriteIndexed(pc::kCrtcIndexPort, 0x0D, 80 + 1);  // start one row and one character on
  WriteIndexed(pc::kCrtcIndexPort, 0x09, 0x47);    // 8 lines a row, line compare bit 9 kept
  WaitRetraceEnd();
  const FrameCapture& f = NextFrame();
  EXPECT_EQ(WrongDots(f, 0, 1, colours[7], colours[0],
                      [&](int line, int dot) {
                        // Rows are 8 lines now: the cell's 16 lines span two rows, the lower
                        // half the row below, whose cell is blank.
                        return line < 8 && dot < 8 ? GlyphDot('Q', line, dot) : 0;
                      }),
            0);
}

// A frame keeps the width of the mode it began in; the lines after a mode set show the new mode,
// spread over that width, as they span the same part of the monitor.
TEST_F(TextDisplay, AModeSetInMidFrameChangesTheLinesBelowItAndNotTheFramesSize) {
  const auto fill_white = [&] {
    for (std::uint32_t a = 0; a < 64000; ++a) m.memory().Write8(kWindow + a, 15);
  };
  const auto every_pixel = [](const FrameCapture& f, int from_line, int to_line, auto want) {
    int wrong = 0;
    for (int line = from_line; line < to_line; ++line) {
      for (int x = 0; x < f.record.width; ++x) wrong += f.Pixel(x, line) != want(x, line);
    }
    return wrong;
  };
  const auto white = [](int, int) { return Rgb(63, 63, 63); };
  const auto blank_text = [](int x, int line) {
    return (line == 13 || line == 14) && x < 9 ? Rgb(42, 42, 42) : 0u;
  };
  struct Switch {
    const char* what;
    std::uint8_t from, to;
    int width_then, width_after;
  };
  for (const Switch s : {Switch{"graphics to text", 0x13, 0x03, 320, 720},
                         Switch{"text to graphics", 0x03, 0x13, 720, 320}}) {
    SCOPED_TRACE(s.what);
    SetMode(s.from);
    if (s.from == 0x13) fill_white();
    // Half way down a frame that began in the first mode (cursor in its visible phase).
    do {
      WaitRetraceEnd();
    } while ((m.vga().frames_done() / 8) % 2 != 0);
    for (int i = 0; i < 200 * 32; ++i) Status();
    const int finished = frames.finished;
    SetMode(s.to);
    if (s.to == 0x13) fill_white();
    while (frames.finished == finished) Status();
    const FrameCapture& mixed = frames;
    ASSERT_EQ(mixed.record.width, s.width_then);
    EXPECT_EQ(every_pixel(mixed, 0, 100, s.from == 0x13 ? +white : +blank_text), 0);
    EXPECT_EQ(every_pixel(mixed, 300, 400, s.to == 0x13 ? +white : +blank_text), 0);
    const FrameCapture& next = NextFrame();
    EXPECT_EQ(next.record.width, s.width_after);
  }
}

// Attribute bit 7 blinks the character or brightens the background as int 10h AX=1003h says.
TEST_F(TextDisplay, TheBiosChoosesBlinkOrBackgroundIntensityForAttributeBit7) {
  struct Case {
    const char* what;
    std::uint8_t bl;
    std::uint8_t mode_control;  // attribute register 10h after the call
    std::uint8_t cga_mode;      // 40:65h after the call
    int bg;
    bool blinks;
  };
  const Case cases[] = {
      {"intensity", 0x00, 0x04, 0x09, 12, false},
      {"blink", 0x01, 0x0C, 0x29, 4, true},
      {"intensity again", 0x00, 0x04, 0x09, 12, false},
  };
  PutCell(4, 6, 'X', 0xC1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Regs r;
    r.ax = 0x1003;
    r.bx = c.bl;
    m.Int86(0x10, r);
    Status();
    m.Out8(pc::kAttributePort, 0x30);
    EXPECT_EQ(m.In8(pc::kAttributeReadPort), c.mode_control);
    EXPECT_EQ(m.memory().Read8(0x465), c.cga_mode);
    int shown = 0;
    ForFrames(40, [&](const FrameCapture& f, std::uint64_t number) {
      const bool hidden = c.blinks && (number / 16) % 2 == 1;
      shown += !hidden;
      const int wrong = WrongDots(f, 4, 6, colours[1], colours[c.bg], [&](int line, int dot) {
        return !hidden && dot < 8 ? GlyphDot('X', line, dot) : 0;
      });
      ASSERT_EQ(wrong, 0) << "frame " << number;
    });
    EXPECT_EQ(shown < 40, c.blinks);
  }
}

// The 9th dot of every character: the 8th dot again for C0h-DFh while line graphics are on, the
// background for every other code and for all of them with line graphics off.
TEST_F(TextDisplay, TheNinthColumnRepeatsTheEighthOnlyForLineGraphicsCodes) {
  pc::Regs no_cursor;
  no_cursor.ax = 0x0100;
  no_cursor.cx = 0x2000;
  m.Int86(0x10, no_cursor);
  for (int code = 0; code < 256; ++code) PutCell(code / 80, code % 80, code, 0x1E);
  for (const bool line_graphics : {true, false}) {
    SCOPED_TRACE(line_graphics ? "line graphics on" : "line graphics off");
    WriteAttribute(0x10, line_graphics ? 0x0C : 0x08);
    const FrameCapture& f = NextFrame();
    for (int code = 0; code < 256; ++code) {
      const bool copies = line_graphics && code >= 0xC0 && code <= 0xDF;
      const int wrong =
          WrongDots(f, code / 80, code % 80, colours[14], colours[1], [&](int line, int dot) {
            if (dot < 8) return GlyphDot(code, line, dot);
            return copies ? GlyphDot(code, line, 7) : 0;
          });
      EXPECT_EQ(wrong, 0) << "code " << code;
    }
  }
}

// The sequencer's 8-dot clocking shows each character's eight dots and no 9th, and the frame is
// as wide as the characters the CRTC displays.
TEST_F(TextDisplay, AFrameIsAsWideAsTheDisplayedCharactersAtTheirWidth) {
  struct Case {
    const char* what;
    bool eight_dots;
    std::uint8_t display_end;  // CRTC 01h: characters less one
    int width;
  };
  const Case cases[] = {
      {"80 of 9 dots", false, 79, 720},
      {"80 of 8 dots", true, 79, 640},
      {"40 of 9 dots", false, 39, 360},
      {"40 of 8 dots", true, 39, 320},
  };
  pc::Regs no_cursor;
  no_cursor.ax = 0x0100;
  no_cursor.cx = 0x2000;
  m.Int86(0x10, no_cursor);
  for (int code = 0; code < 160; ++code) PutCell(code / 80, code % 80, 0x80 + code, 0x1E);
  WriteIndexed(pc::kCrtcIndexPort, 0x11, ReadIndexed(pc::kCrtcIndexPort, 0x11) & 0x7F);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint8_t clocking = ReadIndexed(pc::kSequencerIndexPort, 0x01);
    WriteIndexed(pc::kSequencerIndexPort, 0x01,
                 static_cast<std::uint8_t>(c.eight_dots ? clocking | 0x01 : clocking & ~0x01));
    WriteIndexed(pc::kCrtcIndexPort, 0x01, c.display_end);
    WaitRetraceEnd();
    const FrameCapture& f = NextFrame();
    ASSERT_EQ(f.record.width, c.width);
    ASSERT_EQ(f.rgb.size(), std::size_t{3} * c.width * 400);
    const int dots = c.eight_dots ? 8 : 9;
    int wrong = 0;
    for (int x = 0; x < c.width; ++x) {
      const int column = x / dots, dot = x % dots;
      for (int row = 0; row < 2; ++row) {
        const int code = 0x80 + row * 80 + column;
        for (int line = 0; line < 16; ++line) {
          const bool ninth_lit = code >= 0xC0 && code <= 0xDF && GlyphDot(code, line, 7);
          const bool lit = dot < 8 ? GlyphDot(code, line, dot) : ninth_lit;
          wrong += f.Pixel(x, row * 16 + line) != (lit ? colours[14] : colours[1]);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace vga_card
