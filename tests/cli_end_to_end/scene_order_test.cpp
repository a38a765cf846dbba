// The four scenes of a whole run, one after the other, read back from the frame log.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "recorded_run.h"
#include "scene_timeline.h"

namespace {

using cli_test::FrameEntry;
using cli_test::Phases;

class SceneOrder : public testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = &cli_test::RunWithCard(); }
  static const cli_test::RecordedRun* run_;
};
const cli_test::RecordedRun* SceneOrder::run_ = nullptr;

std::vector<std::pair<bool, bool>> ModesInTurn(const std::vector<FrameEntry>& frames) {
  std::vector<std::pair<bool, bool>> modes;
  for (const FrameEntry& f : frames) {
    const std::pair<bool, bool> mode{f.graphics, f.chain4};
    if (modes.empty() || modes.back() != mode) modes.push_back(mode);
  }
  return modes;
}

// The display runs on to the end of the frame in which the intro ended, so the log closes on the
// end screen's text mode.
TEST_F(SceneOrder, DisplayGoesFromTextToChainedToUnchainedToText) {
  ASSERT_EQ(run_->process.exit_code, 0) << run_->process.standard_error;
  const std::vector<std::pair<bool, bool>> text_chained_unchained_text = {
      {false, false}, {true, true}, {true, false}, {false, false}};
  EXPECT_EQ(ModesInTurn(run_->frames), text_chained_unchained_text);
}

TEST_F(SceneOrder, ScenesAndScrollerPhasesRunTheirFrameCounts) {
  const auto& f = run_->frames;
  const cli_test::SceneTimeline t = cli_test::FindTimeline(f);
  ASSERT_LT(t.fade, f.size());
  EXPECT_TRUE(f[t.rotozoom].graphics && f[t.rotozoom].chain4);
  EXPECT_TRUE(f[t.scroller].screen_off) << "the scroller sets up in the dark";
  EXPECT_TRUE(f[t.show].screen_off);
  EXPECT_FALSE(f[t.show + 1].screen_off);
  // The rotozoom's 63rd brightening frame is the first all white, then three drawn white on
  // white. The plasma: its set-up frame, 64 fading, 501 more. The fade's 64th frame is the one
  // in which the intro goes back to text mode and ends.
  const Phases expected = {
      {"rotozoom", 359},
      {"rotozoom's white end", 4},
      {"plasma with its set-up", 566},
      {"lens wait", 35},
      {"lens", 1050},
      {"show", 2},
      {"opening", 170},
      {"scroll", 1515 * 8},
      {"closing", 31},
      {"reset", 1},
      {"stretch", 31},
      {"fade", 64},
  };
  EXPECT_EQ(cli_test::PhasesOf(f), expected);
}

}  // namespace
