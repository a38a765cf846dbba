// The run's last frame is the end screen on the text display: its fifteen lines in the top rows,
// every character's dots those of the video BIOS's glyph in light grey on black, the cursor on
// the row below, and the frame at the text mode's own size.
#include "driver/end_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/vga/character_rom.h"
#include "recorded_run.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Writes the run's last frame as a PNG and holds it to `lines`, one a text row from the top in
// light grey on black, the cursor blinking at the start of the row below them.
void ExpectLastFrameShows(const cli_test::RecordedRun& run, const std::string& options,
                          const std::vector<std::string>& lines) {
  ASSERT_FALSE(run.frames.empty());
  const cli_test::FrameEntry& last = run.frames.back();
  EXPECT_FALSE(last.graphics);
  EXPECT_EQ(last.width, 720);
  EXPECT_EQ(last.height, 400);

  host_test::TempDir dir;
  const std::size_t number = run.frames.size() - 1;
  const auto shot =
      host_test::RunLatchwork(options + " --raw-stills --screenshot " + std::to_string(number) +
                              ":'" + (dir / "last.png") + "'");
  ASSERT_EQ(shot.exit_code, run.process.exit_code) << shot.standard_error;
  const host_test::DecodedPng png = host_test::DecodePng(dir / "last.png");
  ASSERT_EQ(png.width, 720);
  ASSERT_EQ(png.height, 400);
  EXPECT_EQ(png.x_pixels_per_unit * 20, png.y_pixels_per_unit * 27) << "20:27 pixels, 4:3 screen";

  // Frame numbers count from power-on, as the card's blink counter does.
  const bool cursor_lit = (number / 8) % 2 == 0;
  const int cursor_row = static_cast<int>(lines.size());
  const auto font = pc::Cp437Font8x16();
  int wrong = 0, first_row = -1, first_column = -1;
  for (int row = 0; row < kRows; ++row) {
    const std::string line = row < cursor_row ? lines[row] : "";
    for (int column = 0; column < kColumns; ++column) {
      const auto code = static_cast<std::uint8_t>(column < int(line.size()) ? line[column] : ' ');
      for (int y = 0; y < 16; ++y) {
        for (int dot = 0; dot < 9; ++dot) {
          bool lit = dot < 8 && (font[code * 16 + y] >> (7 - dot)) & 1;
          if (row == cursor_row && column == 0 && (y == 13 || y == 14)) lit = cursor_lit;
          const std::uint8_t* p =
              &png.rgb[(std::size_t(row * 16 + y) * 720 + column * 9 + dot) * 3];
          const bool grey = p[0] == 0xAA && p[1] == 0xAA && p[2] == 0xAA;
          const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
          if (lit ? grey : black) continue;
          if (wrong++ == 0) first_row = row, first_column = column;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong dot in row " << first_row << ", column " << first_column;
}

TEST(EndScreen, TheLastFrameShowsTheFifteenLinesInTheFontOfTheVideoBios) {
  const cli_test::RecordedRun& run = cli_test::RunWithCard();
  ASSERT_EQ(run.process.exit_code, 0);
  std::vector<std::string> lines;
  for (const std::string_view line : driver::EndScreenText()) lines.emplace_back(line);
  ExpectLastFrameShows(run, "", lines);
}

// The run-time error goes to the screen the same way, on the text screen of power-on.
TEST(EndScreen, TheRuntimeErrorLineShowsOnTheScreenAsOnStandardOutput) {
  const cli_test::RecordedRun& run = cli_test::Recorded("--memory 460");
  ASSERT_EQ(run.process.exit_code, 203);
  const std::string& out = run.process.standard_output;
  ASSERT_TRUE(out.ends_with("\r\n"));
  ExpectLastFrameShows(run, "--memory 460", {out.substr(0, out.size() - 2)});
}

}  // namespace
