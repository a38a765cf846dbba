// How a whole run ends: the end screen on standard output and exit code 0, or the heap's run-time
// error when the machine's memory is too small for the work buffer.
#include <gtest/gtest.h>

#include <string>

#include "recorded_run.h"
#include "support/text_pattern.h"

namespace {

TEST(WayOut, EndScreenIsAllOfStandardOutputWhereverItGoes) {
  struct Case {
    const char* where;
    const host_test::BinaryRun& run;
  };
  const Case cases[] = {
      {"a pipe", cli_test::RunWithoutCard().process},
      {"a file", cli_test::RunWithCard().process},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(c.run.exit_code, 0);
    EXPECT_EQ(c.run.standard_output, cli_test::EndScreenBytes());
  }
}

// 460 KB loads the program but leaves its heap short of the 65535-byte block.
TEST(WayOut, TooLittleHeapEndsWithRuntimeError203BeforeAnyModeChange) {
  const cli_test::RecordedRun& run = cli_test::Recorded("--memory 460");
  EXPECT_EQ(run.process.exit_code, 203) << run.process.standard_error;
  EXPECT_TRUE(testing_support::TextPattern::FullMatch(
      run.process.standard_output, "Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"))
      << run.process.standard_output;
  for (const cli_test::FrameEntry& f : run.frames) EXPECT_FALSE(f.graphics);
}

}  // namespace
