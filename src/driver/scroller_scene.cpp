#include "driver/scroller_scene.h"

#include <cstdint>

#include "pc/bios.h"
#include "vga/glyphs.h"
#include "vga/unchained.h"

namespace driver {

namespace {

// The two text rows of the 640-pixel layout; each holds a ring of twenty character cells.
constexpr std::uint16_t kUpperRow = 200;
constexpr std::uint16_t kLowerRow = 250;
constexpr std::uint16_t kPictureWidth = 320;
constexpr std::uint16_t kPictureHeight = 200;
constexpr std::uint16_t kFontColumn = 320;  // the font lives in the undisplayed right half
constexpr std::uint16_t kScrollPixelsPerFrame = 4;
constexpr std::uint16_t kWindowPixels = 320;
constexpr std::uint16_t kTextEnd = 0xFFFF;

constexpr std::uint16_t kOpeningLines = 170;
constexpr std::uint16_t kFullSplitLine = 200;
constexpr std::uint16_t kTallestRow = 31;
constexpr int kFadeSteps = 64;
constexpr std::uint32_t kPaletteEntries = 256;
// The fade lowers red, then blue, then green of every entry.
constexpr std::uint32_t kFadeOrder[] = {0, 2, 1};
constexpr std::uint16_t kPaletteBytes = 768;

class Scroller {
 public:
  explicit Scroller(SceneContext& ctx)
      : ctx_(ctx), vga_(ctx.vga), screen_(ctx.vga), mem_(ctx.face.memory()) {}

  void Run() {
    SetUp();
    Opening();
    ctx_.sound.SoundStop();
    Scroll();
    DiscardKeys();
    ctx_.sound.SoundStart();
    Closing();
    ShowWholeLogo();
    Stretch();
    Fade();
    screen_.SetMaxScanLine(1);
  }

 private:
  void SetUp() {
    const pc::Routine routine(ctx_.face, "SetUp");
    vga_.SetTextMode();
    vga_.ScreenOff();
    screen_.SetWideUnchained();
    vga_.ScreenOff();  // the mode set inside switched refresh back on
    ctx_.runtime.Move(ctx_.catalogue.LogoPalette(), ctx_.scene_palette, kPaletteBytes);
    vga_.LoadPalette(ctx_.scene_palette);
    PutPicture(ctx_.catalogue.FontPicture(), kFontColumn);
    PutPicture(ctx_.catalogue.LogoPicture(), 0);
    vga_.WaitRetraceEnd();
    screen_.SetDisplayStart(0, kUpperRow);
    vga_.WaitRetraceEnd();
    vga_.ScreenOn();
  }

  void PutPicture(pc::FarPtr picture, std::uint16_t left) {
    const pc::Routine routine(ctx_.face, "PutPicture");
    std::uint32_t from = picture.linear();
    for (std::uint16_t y = 0; y < kPictureHeight; ++y) {
      for (std::uint16_t x = left; x < left + kPictureWidth; ++x) {
        screen_.PutPixelX(x, y, mem_.Read8(from++));
      }
    }
  }

  void Opening() {
    const pc::Routine routine(ctx_.face, "Opening");
    for (std::uint16_t line = 0; line < kOpeningLines; ++line) {
      vga_.WaitRetraceEnd();
      screen_.SetSplitLine(line);
    }
  }

  void Scroll() {
    const pc::Routine routine(ctx_.face, "Scroll");
    do {
      vga_.WaitRetraceEnd();
      scroll_x_ += kScrollPixelsPerFrame;
      cell_pixels_ += kScrollPixelsPerFrame;
      if (cell_pixels_ == vga::kGlyphPixels) {
        if (row_flag_ == 1) {
          ScrollStep(kUpperRow, kLowerRow);
        } else {
          ScrollStep(kLowerRow, kUpperRow);
        }
      } else {
        vga_.WaitBlank();
        screen_.SetDisplayStart(scroll_x_, row_flag_ == 1 ? kUpperRow : kLowerRow);
      }
      if (scroll_x_ == kWindowPixels) {
        row_flag_ = row_flag_ == 1 ? 0 : 1;
        scroll_x_ = 0;
      }
    } while (text_position_ != kTextEnd && !KeyWaiting());
  }

  // Every character goes into both rows: beyond the right edge of the shown one, where it
  // scrolls in, and at the same place in the other, which takes over when the window has
  // crossed 320 pixels. At x = 320 the first copy lands at column 640, that is columns 0..31
  // one pixel row lower.
  void ScrollStep(std::uint16_t shown_row, std::uint16_t other_row) {
    const pc::Routine routine(ctx_.face, "ScrollStep");
    ctx_.sound.PlayNextRow();
    vga_.WaitBlank();
    screen_.SetDisplayStart(scroll_x_, shown_row);
    screen_.LatchCopyOn();
    current_character_ = mem_.Read8(ctx_.catalogue.ScrollText() + text_position_);
    ++text_position_;
    if (text_position_ > assets::kScrollTextLength) text_position_ = kTextEnd;
    vga::DrawGlyph(ctx_.face, current_character_, scroll_x_ + kWindowPixels, shown_row);
    vga::DrawGlyph(ctx_.face, current_character_, scroll_x_, other_row);
    screen_.LatchCopyOff();
    cell_pixels_ = 0;
  }

  bool KeyWaiting() const {
    return mem_.Read16(pc::Bios::kKeyboardHead) != mem_.Read16(pc::Bios::kKeyboardTail);
  }

  void DiscardKeys() {
    mem_.Write16(pc::Bios::kKeyboardHead, mem_.Read16(pc::Bios::kKeyboardTail));
  }

  void Closing() {
    const pc::Routine routine(ctx_.face, "Closing");
    for (std::uint16_t line = kOpeningLines; line <= kFullSplitLine; ++line) {
      vga_.WaitRetraceEnd();
      screen_.SetSplitLine(line);
    }
  }

  // The split showed the logo from the layout's origin; now the start address does, so that the
  // maximum scan line can stretch it from its top.
  void ShowWholeLogo() {
    const pc::Routine routine(ctx_.face, "ShowWholeLogo");
    vga_.WaitRetraceEnd();
    screen_.SetDisplayStart(0, 0);
    screen_.SetSplitLine(0);
  }

  void Stretch() {
    const pc::Routine routine(ctx_.face, "Stretch");
    for (std::uint16_t v = 1; v <= kTallestRow; ++v) {
      vga_.WaitRetraceEnd();
      screen_.SetMaxScanLine(v);
    }
  }

  void Fade() {
    const pc::Routine routine(ctx_.face, "Fade");
    vga_.ReadPalette(ctx_.fade_palette);
    const std::uint32_t palette = ctx_.fade_palette.linear();
    for (int step = 0; step < kFadeSteps; ++step) {
      for (std::uint32_t entry = 0; entry < kPaletteEntries; ++entry) {
        for (std::uint32_t component : kFadeOrder) {
          const std::uint32_t at = palette + entry * 3 + component;
          const std::uint8_t value = mem_.Read8(at);
          if (value > 0) mem_.Write8(at, static_cast<std::uint8_t>(value - 1));
        }
      }
      vga_.WaitRetraceEnd();
      vga_.LoadPalette(ctx_.fade_palette);
    }
  }

  SceneContext& ctx_;
  vga::VgaLayer& vga_;
  vga::Unchained screen_;
  pc::Memory& mem_;

  // The program's data starts at zero; only the row flag is set before the scroll.
  std::uint16_t scroll_x_ = 0;
  std::uint16_t cell_pixels_ = 0;
  std::uint8_t row_flag_ = 1;
  std::uint16_t text_position_ = 0;
  std::uint8_t current_character_ = 0;
};

}  // namespace

void ScrollerScene(SceneContext& ctx) {
  const pc::Routine routine(ctx.face, "ScrollerScene");
  Scroller(ctx).Run();
}

}  // namespace driver
