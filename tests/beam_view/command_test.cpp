// --beam-view from the command line: what it writes, and when it cannot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/host_test_support.h"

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

TEST(BeamViewCommand, AFrameTheRunNeverReachesIsAFailureThatLeavesNoFile) {
  TempDir dir;
  const auto run = RunLatchwork("--beam-view '99999:" + (dir / "late.html") + "'");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_error.find("the run ended before frame 99999"), std::string::npos)
      << run.standard_error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
