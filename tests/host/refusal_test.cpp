#include <gtest/gtest.h>

#include "host_test_support.h"

namespace {

using host_test::RunLatchwork;
using host_test::TempDir;

// A run the environment cannot serve ends at once with exit code 1 and one line on standard
// error, and leaves no file behind, not even the ones it could have written.
TEST(Refusals, EnvironmentProblemsExitOneBeforeAnyFileIsMade) {
  TempDir dir;
  struct Case {
    std::string what;
    std::string arguments;
    std::string environment;
    std::string message;
  };
  const std::string log = "--frame-log '" + (dir / "frames.jsonl") + "' ";
  const Case cases[] = {
      {"unwritable file", log + "--wav /proc/no/such.wav", "", "/proc/no/such.wav"},
      {"file in place of a directory", log + "--io-trace '" + (dir / "frames.jsonl/t") + "'", "",
       "frames.jsonl/t"},
      {"directory in place of a file", log + "--screenshot '5:" + dir.path().string() + "'", "",
       dir.path().string()},
      {"frames under a regular file", log + "--frames /dev/null/frames", "", "/dev/null"},
      {"beam view page unwritable", log + "--beam-view 5:/proc/no/such.html", "",
       "/proc/no/such.html"},
      {"beam view pages under a regular file", log + "--beam-view 5-6:/dev/null/pages", "",
       "/dev/null"},
      {"no ffmpeg", log + "--video '" + (dir / "run.mp4") + "'", "PATH=/nonexistent", "ffmpeg"},
      {"no display", "--wav '" + (dir / "run.wav") + "'",
       "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunLatchwork(c.arguments, c.environment);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << run.standard_error;
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
        << run.standard_error;
    EXPECT_TRUE(run.standard_output.empty()) << "the intro did not run";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "not even a temporary file";
  }
}

TEST(Refusals, TooLittleMemoryToLoadIsAnUnusableArgument) {
  const auto run = RunLatchwork("--headless --memory 64");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.standard_error.find("--memory"), std::string::npos) << run.standard_error;
  EXPECT_TRUE(run.standard_output.empty());
}

TEST(HeadlessRun, StandardOutputIsTheIntrosAloneWithItsLineEnds) {
  const auto run = RunLatchwork("--headless --no-sound-card");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string& out = run.standard_output;
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(out.ends_with("\r\n"));
  for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(out[at - 1], '\r') << "line end at byte " << at;
  }
  EXPECT_EQ(out.find("latchwork:"), std::string::npos) << "the host speaks on standard error";
}

}  // namespace
