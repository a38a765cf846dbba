// The whole intro on one machine, read back from the display's frame records: the scroller's
// phases with their lengths, the window moving four pixels a frame, and the way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pc/vga/vga.h"
#include "support/intro_harness.h"

namespace {

class Records : public pc::FrameSink {
 public:
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t>) override {
    frames.push_back(record);
  }
  std::vector<pc::FrameRecord> frames;
};

constexpr int kScrollFrames = 1515 * 8;

TEST(FullIntro, ScrollerPhasesFollowEachOtherInTheFrameLogAndTheIntroEndsCleanly) {
  pc::Machine machine;
  Records log;
  machine.vga().AttachFrameSink(&log);
  const testing_support::IntroRun run = testing_support::RunIntroPart(machine, {});

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(std::count(run.standard_output.begin(), run.standard_output.end(), '\n'), 15);
  EXPECT_NE(run.standard_output.find("N O  illegal stuff,  N O  LAMERS !\r\n"), std::string::npos);

  const auto& f = log.frames;
  // The scroller's first frame shown from the empty upper text row, still in the dark.
  const auto first = std::find_if(f.begin(), f.end(), [](const pc::FrameRecord& r) {
    return r.graphics && !r.chain4 && r.start_address == 200 * 160;
  });
  ASSERT_NE(first, f.end());
  std::size_t i = static_cast<std::size_t>(first - f.begin());
  ASSERT_GE(f.size(), i + 2 + 170 + kScrollFrames + 31 + 31 + 63);
  EXPECT_TRUE(f[i].screen_off);
  EXPECT_FALSE(f[i + 1].screen_off);
  i += 2;

  // The split and the scroll's display start are written after a wait for the blank, in the
  // first lines of a frame, so the log shows each from the frame after.
  for (int line = 0; line < 170; ++line) {
    EXPECT_EQ(f[i + 1 + line].line_compare, 400 - 2 * line) << "opening frame " << line + 1;
  }
  i += 170;
  for (int k = 1; k <= kScrollFrames; ++k) {
    const int x = ((k - 1) % 80 + 1) * 4;
    const int row = ((k - 1) / 80) % 2 == 0 ? 200 : 250;
    ASSERT_EQ(f[i + k].start_address, row * 160 + x / 4) << "scroll frame " << k;
    ASSERT_EQ(f[i + k].pel_panning, 0) << "scroll frame " << k;
    ASSERT_EQ(f[i + k].line_compare, 400 - 2 * 169) << "scroll frame " << k;
  }
  i += kScrollFrames;
  for (int line = 170; line <= 200; ++line) {
    EXPECT_EQ(f[i + 1 + line - 170].line_compare, 400 - 2 * line) << "closing line " << line;
  }
  i += 31;
  // The reset frame's start address comes before any wait and shows at once.
  EXPECT_EQ(f[i].start_address, 0);
  EXPECT_EQ(f[i + 1].line_compare, 400);
  i += 1;
  // The row height is written straight after the retrace and shows in its own frame.
  for (int v = 1; v <= 31; ++v) EXPECT_EQ(f[i + v - 1].max_scan_line, v) << "stretch " << v;
  i += 31;
  // The fade's frames to the end of the graphics; the last is cut short by the exit.
  const auto text = std::find_if(f.begin() + static_cast<std::ptrdiff_t>(i), f.end(),
                                 [](const pc::FrameRecord& r) { return !r.graphics; });
  EXPECT_GE(text - (f.begin() + static_cast<std::ptrdiff_t>(i)), 63);
  EXPECT_LE(text - (f.begin() + static_cast<std::ptrdiff_t>(i)), 64);
}

}  // namespace
