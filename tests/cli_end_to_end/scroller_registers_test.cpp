// The scroller's motion as the display registers carry it, frame by frame, in the frame log; and
// a key typed long before the scroll, which cuts it to one frame.
#include <gtest/gtest.h>

#include "recorded_run.h"
#include "scene_timeline.h"

namespace {

using cli_test::FrameEntry;
using cli_test::SplitCompareOf;

class ScrollerRegisters : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = &cli_test::RunWithCard();
    timeline_ = cli_test::FindTimeline(run_->frames);
  }
  static const cli_test::RecordedRun* run_;
  static cli_test::SceneTimeline timeline_;
};
const cli_test::RecordedRun* ScrollerRegisters::run_ = nullptr;
cli_test::SceneTimeline ScrollerRegisters::timeline_;

// Pixels from the start of the virtual screen: four per address, half a pixel per panning step.
int DisplayStartPixel(const FrameEntry& f) {
  return f.start_address * 4 + f.pel_panning / 2;
}

TEST_F(ScrollerRegisters, SplitLinesRiseThroughTheOpeningAndTheClosing) {
  const auto& f = run_->frames;
  const auto& t = timeline_;
  ASSERT_LT(t.fade, f.size());
  for (int line = 0; line < 170; ++line) {
    EXPECT_EQ(f[t.opening + line].line_compare, SplitCompareOf(line)) << "opening line " << line;
  }
  for (int line = 170; line <= 200; ++line) {
    EXPECT_EQ(f[t.closing + line - 170].line_compare, SplitCompareOf(line)) << "line " << line;
  }
  EXPECT_EQ(f[t.reset].start_address, 0);
}

// Each frame's start is written too late for the start address the frame latched, so it shows
// from the next frame. Every 320 pixels the window jumps to the other text row, which holds the
// same text 320 pixels further on.
TEST_F(ScrollerRegisters, WindowMovesFourPixelsAFrameAndSwitchesRowEvery80) {
  const auto& f = run_->frames;
  const auto& t = timeline_;
  ASSERT_LT(t.fade, f.size());
  for (std::size_t k = 1; k <= t.closing - t.scroll; ++k) {
    const FrameEntry& now = f[t.scroll + k];
    const int step = DisplayStartPixel(now) - DisplayStartPixel(f[t.scroll + k - 1]);
    const bool row_switch = k > 1 && (k - 1) % 80 == 0;
    ASSERT_EQ(((step % 320) + 320) % 320, 4) << "scroll frame " << k;
    ASSERT_EQ(step != 4, row_switch) << "scroll frame " << k;
    ASSERT_EQ(f[t.scroll + k - 1].line_compare, SplitCompareOf(169)) << "scroll frame " << k;
  }
}

TEST_F(ScrollerRegisters, RowHeightStretchesFromOneToThirtyOne) {
  const auto& f = run_->frames;
  ASSERT_LT(timeline_.fade, f.size());
  for (int v = 1; v <= 31; ++v) {
    EXPECT_EQ(f[timeline_.stretch + v - 1].max_scan_line, v) << "stretch " << v;
  }
}

// Nothing before the scroll reads the keyboard, so the key is still waiting when the scroll
// begins: one frame of it, and every other phase in full.
TEST(EarlyKey, ScrollRunsOneFrameAndTheIntroStillEndsNormally) {
  const cli_test::RecordedRun& run = cli_test::RunWithEarlyKey();
  EXPECT_EQ(run.process.exit_code, 0) << run.process.standard_error;
  EXPECT_EQ(run.process.standard_output, cli_test::EndScreenBytes());
  const cli_test::Phases phases = cli_test::PhasesOf(run.frames);
  const cli_test::Phases scroller(phases.end() - 7, phases.end());
  const cli_test::Phases expected = {{"show", 2},  {"opening", 170}, {"scroll", 1}, {"closing", 31},
                                     {"reset", 1}, {"stretch", 31},  {"fade", 64}};
  EXPECT_EQ(scroller, expected);
}

}  // namespace
