// The scroll as the display shows it: from one frame to the next the text band moves on by four
// pixels, also across the switch from one text row to the other, where the character at the left
// edge comes from the copy that landed one pixel row lower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "driver/scroller_scene.h"
#include "pc/vga/vga.h"
#include "support/intro_harness.h"

namespace {

constexpr int kWidth = pc::FrameSink::kWidth;
constexpr int kBandLines = 62;  // the 31 text rows above the split, two scan lines each
constexpr std::uint16_t kScrollLineCompare = 400 - 2 * 169;
constexpr int kStepPixels = 4;
constexpr int kLoweredColumns = 32 - kStepPixels;

using Band = std::vector<std::uint8_t>;  // RGB of the band's scan lines

// The split moves in the first lines of a frame, after the card has taken that frame's record, so
// a frame's own line compare is the one in the record of the frame after it.
class BandWatch : public pc::FrameSink {
 public:
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    Band band(rgb.begin(), rgb.begin() + kBandLines * kWidth * 3);
    if (frames_ >= 2 && Scrolling(previous_.record) && Scrolling(record)) {
      Compare(previous_.band, before_.band,
              previous_.record.start_address / 160 != before_.record.start_address / 160);
    }
    before_ = std::move(previous_);
    previous_ = {record, std::move(band)};
    ++frames_;
  }

  int pairs = 0;
  int row_switches = 0;
  int mismatches = 0;
  int lit_frames = 0;

 private:
  static const std::uint8_t* Pixel(const Band& b, int line, int column) {
    return &b[(line * kWidth + column) * 3];
  }

  static bool Scrolling(const pc::FrameRecord& r) {
    return r.graphics && !r.chain4 && !r.screen_off && r.line_compare == kScrollLineCompare;
  }

  void Compare(const Band& now, const Band& previous, bool row_switched) {
    ++pairs;
    row_switches += row_switched;
    bool lit = false;
    for (int line = 0; line < kBandLines; ++line) {
      for (int column = 0; column + kStepPixels < kWidth; ++column) {
        const std::uint8_t* shown = Pixel(now, line, column);
        lit |= shown[0] | shown[1] | shown[2];
        const bool lowered = row_switched && column < kLoweredColumns;
        static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
        const std::uint8_t* expected = !lowered    ? Pixel(previous, line, column + kStepPixels)
                                       : line >= 2 ? Pixel(previous, line - 2, column + kStepPixels)
                                                   : kBlack;
        if (!std::equal(shown, shown + 3, expected) && mismatches++ < 5) {
          ADD_FAILURE() << "pair " << pairs << " line " << line << " column " << column;
        }
      }
    }
    lit_frames += lit;
  }

  struct Seen {
    pc::FrameRecord record;
    Band band;
  };
  Seen before_, previous_;
  int frames_ = 0;
};

TEST(ScrollPicture, BandMovesOnFourPixelsEveryFrameAcrossBothTextRows) {
  pc::Machine machine;
  BandWatch watch;
  machine.vga().AttachFrameSink(&watch);
  testing_support::RunIntroPart(machine,
                                [](driver::SceneContext& ctx, const driver::MusicControlData&) {
                                  driver::ScrollerScene(ctx);
                                });
  // From the opening's last frame through every scroll frame.
  EXPECT_EQ(watch.pairs, 1515 * 8);
  EXPECT_EQ(watch.row_switches, 1515 * 8 / 80);
  EXPECT_EQ(watch.mismatches, 0);
  EXPECT_GT(watch.lit_frames, watch.pairs * 9 / 10);
}

}  // namespace
