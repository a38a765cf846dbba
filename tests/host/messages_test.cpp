// Every message of latchwork's is one line, whatever the paths in it hold: a path is quoted,
// with its line ends, control characters, quotes and backslashes written as escapes.
#include <gtest/gtest.h>

#include "host/files/quoted_path.h"
#include "host_test_support.h"

namespace {

TEST(Messages, APathIsQuotedWithEverythingThatCouldBreakTheLineEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"run.wav", "\"run.wav\""},
      {"", "\"\""},
      {"two\nlines.wav", "\"two\\nlines.wav\""},
      {"a\rb\tc", "\"a\\rb\\tc\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"\x1b[31mred", "\"\\x1b[31mred\""},
      {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
      {"\x7f", "\"\\x7f\""},
      {"caf\xc3\xa9.wav", "\"caf\xc3\xa9.wav\""},  // UTF-8 stays readable
  };
  for (const auto& [path, quoted] : cases) {
    EXPECT_EQ(host::QuotedPath(path), quoted);
  }
}

TEST(Messages, AMessageAboutAPathWithLineEndsIsOneLine) {
  host_test::TempDir dir;
  const std::string odd = dir / "no\nsuch\n";
  for (const std::string& arguments :
       {"--headless --wav '" + odd + "/run.wav'", "--export-module '" + odd + "/song.mod'"}) {
    SCOPED_TRACE(arguments);
    const auto run = host_test::RunLatchwork(arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
        << run.standard_error;
    EXPECT_NE(run.standard_error.find("no\\nsuch\\n/"), std::string::npos) << run.standard_error;
  }
}

}  // namespace
