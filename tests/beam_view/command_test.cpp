// --beam-view from the command line: what it writes, and when it cannot.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/host_test_support.h"
#include "support/text_pattern.h"

namespace {

using host_test::ReadFile;
using host_test::RunLatchwork;
using host_test::TempDir;

// Pages alone need the run only up to the end of their last frame.
TEST(BeamViewCommand, PagesAloneAreWrittenAndTheRunStopsAfterTheirLastFrame) {
  TempDir dir;
  const auto run = RunLatchwork("--beam-view '10:" + (dir / "ten.html") +
                                "' --beam-view '20-21:" + (dir / "pages") + "'");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(run.standard_output.empty()) << "the intro was stopped long before its end screen";
  for (const std::string& page :
       {dir / "ten.html", dir / "pages/frame-000020.html", dir / "pages/frame-000021.html"}) {
    const std::string html = ReadFile(page);
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>")) << page;
    EXPECT_TRUE(html.ends_with("</html>\n")) << page;
  }
  EXPECT_NE(ReadFile(dir / "ten.html").find("<h1>Frame 10 "), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "pages"),
                          std::filesystem::directory_iterator()),
            2);
}

// Alone, the pages stop the run as the frame after the last one begins; the program's clean-up
// that follows (it sets the timer back) is no access of that last frame.
TEST(BeamViewCommand, TheLastPageOfARunStoppedAfterItHoldsNoAccessPastItsFrame) {
  TempDir dir;
  const auto run = RunLatchwork("--beam-view '390:" + (dir / "last.html") + "'");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string page = ReadFile(dir / "last.html");
  const auto end = testing_support::TextPattern(R"("end":([0-9]+))").AllMatches(page);
  ASSERT_FALSE(end.empty());
  const std::uint64_t end_ns = std::stoull(end[0][1]);
  const std::string marks = page.substr(page.find("\"marks\":["));
  std::size_t count = 0;
  for (const auto& mark :
       testing_support::TextPattern(R"(\[([0-9]+),[0-9]+,[0-9]+,)").AllMatches(marks)) {
    EXPECT_LT(std::stoull(mark[1]), end_ns) << "mark " << count;
    ++count;
  }
  EXPECT_GT(count, 1000u);
}

TEST(BeamViewCommand, AFrameTheRunNeverReachesIsAFailureThatLeavesNoFile) {
  TempDir dir;
  const auto run = RunLatchwork("--beam-view '99999:" + (dir / "late.html") + "'");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_error.find("the run ended before frame 99999"), std::string::npos)
      << run.standard_error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
