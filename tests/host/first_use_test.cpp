// What a new user meets first, tried from the command line: the help and the version, a word
// where a number belongs, too little memory, a display that is not there, no sound device, the
// exports' closing lines and the video's colour description.
#include <gtest/gtest.h>

#include "host/core/viewer_keys.h"
#include "host/recordings/video_export.h"
#include "host_test_support.h"
#include "support/text_pattern.h"
#include "xvfb.h"

namespace {

using host_test::RunLatchwork;
using host_test::TempDir;

// In a sanitized build the leak checker lists the suppressions it used, on standard error, at
// the end; kept quiet, the lines counted are the run's own.
constexpr const char* kQuietLeakChecker = "LSAN_OPTIONS=\"${LSAN_OPTIONS}:print_suppressions=0\"";

TEST(FirstUse, TheHelpIsGroupedWithEachDefaultTheKeysAndTheRunsLength) {
  const auto run = RunLatchwork("--help");
  EXPECT_EQ(run.exit_code, 0);
  const std::string& help = run.standard_output;
  for (const char* wanted : {"Watching:", "Recording:", "Inspecting:", "The machine:",
                             "--scale N=2", "--sound-card-port HEX=240", "--memory KB=640",
                             "F11, Alt+Enter", "Page Up", "Escape", "3 min 26 s"}) {
    EXPECT_NE(help.find(wanted), std::string::npos) << wanted << "\n" << help;
  }
  EXPECT_EQ(help.find("Excludes"), std::string::npos) << help;
  for (const char* option : {"--scale", "--video", "--memory", "--start-at"}) {
    const std::string listed = std::string("  ") + option + " ";
    EXPECT_EQ(help.find(listed), help.rfind(listed)) << option << " is listed once";
  }
}

TEST(FirstUse, TheVersionNamesTheCommitItWasBuiltFrom) {
  const auto run = RunLatchwork("--version");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(
      testing_support::TextPattern::FullMatch(run.standard_output,
                                              "latchwork [0-9.]+ \\(commit ([0-9a-f]{7,}(-dirty)?|"
                                              "[^ ]+-g[0-9a-f]+(-dirty)?|unknown)\\)\n"))
      << run.standard_output;
}

TEST(FirstUse, AWordWhereANumberBelongsIsNamedWithItsOptionAndRange) {
  struct Case {
    std::string arguments;
    std::string said;
  };
  const Case cases[] = {
      {"--scale abc", "latchwork: --scale: expected a whole number from 1 to 8, not \"abc\""},
      {"--scale 9", "latchwork: --scale: expected a whole number from 1 to 8, not \"9\""},
      {"--memory lots", "latchwork: --memory: expected a whole number from 1 to 640, not \"lots\""},
      {"--key-at soon",
       "latchwork: --key-at: expected a frame number from 0 to 999999, not \"soon\""},
      {"--stop-after-frames x",
       "latchwork: --stop-after-frames: expected a frame number from 1 to 999999, not \"x\""},
      {"--screenshot x:a.png", "latchwork: --screenshot: expected N:FILE"},
      {"--beam-view y:a.html", "latchwork: --beam-view: expected N:FILE or N-M:DIR"},
      {"--start-at never", "latchwork: --start-at: expected a scene"},
      {"--sound-card-port 2a0", "latchwork: --sound-card-port: expected one of 200, 210"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto run = RunLatchwork(c.arguments);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.standard_error.rfind(c.said, 0), 0u) << run.standard_error;
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1);
  }
}

TEST(FirstUse, TooLittleMemorySaysTheSizeThatLoads) {
  const auto run = RunLatchwork("--headless --memory 300");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.standard_error.find("--memory 300"), std::string::npos) << run.standard_error;
  EXPECT_NE(run.standard_error.find("it loads from 439 KB"), std::string::npos)
      << run.standard_error;
  EXPECT_EQ(RunLatchwork("--headless --no-sound-card --memory 439 --stop-after-frames 1").exit_code,
            203)
      << "439 KB loads, and meets the heap error at once";
}

TEST(FirstUse, ADisplayNobodyAnswersOnIsSaidToBeUnreachable) {
  const auto run = RunLatchwork("", std::string(kQuietLeakChecker) +
                                        " DISPLAY=:99 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_error.find("the display :99 cannot be reached"), std::string::npos)
      << run.standard_error;
  EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1);
}

// Without a sound device (as on a machine with no sound card and no sound server) ours is the
// first line, and it says what to do about it; nothing of SDL's or ALSA's comes before it.
TEST(FirstUse, NoSoundDeviceIsOneLineOfOursThatSaysWhatToDo) {
  if (host::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  host_test::Xvfb x;
  ASSERT_TRUE(x.running());
  // ALSA with no card to find: the situation of a machine without sound.
  const auto run = RunLatchwork("--start-at 1000 --stop-after-frames 1040",
                                std::string(kQuietLeakChecker) +
                                    " env -u SDL_AUDIODRIVER SDL_AUDIODRIVER=alsa ALSA_CARD=none");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error.rfind("latchwork: no sound device", 0), 0u) << run.standard_error;
  for (const char* hint : {"SDL_AUDIODRIVER=dummy", "--headless"}) {
    EXPECT_NE(run.standard_error.find(hint), std::string::npos) << run.standard_error;
  }
  EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
      << run.standard_error;
}

TEST(FirstUse, ExportsSayWhatTheyWrote) {
  TempDir dir;
  const auto module = RunLatchwork("--export-module '" + (dir / "song.mod") + "'");
  EXPECT_EQ(module.exit_code, 0);
  EXPECT_EQ(module.standard_error,
            "latchwork: wrote \"" + (dir / "song.mod") + "\" (77764 bytes)\n");
  const auto assets = RunLatchwork("--export-assets '" + (dir / "content") + "'");
  EXPECT_EQ(assets.exit_code, 0);
  EXPECT_EQ(assets.standard_error.rfind(
                "latchwork: wrote 15 files into \"" + (dir / "content") + "\"", 0),
            0u)
      << assets.standard_error;
}

TEST(FirstUse, VideosSayHowTheirColoursAreEncoded) {
  if (host::FindOnPath("ffprobe").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  for (const char* name : {"run.mp4", "run.webm"}) {
    SCOPED_TRACE(name);
    const auto run = RunLatchwork("--stop-after-frames 10 --video '" + (dir / name) + "'");
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    FILE* probe = ::popen(("ffprobe -v error -select_streams v -show_entries "
                           "stream=color_space,color_range -of csv=p=0 '" +
                           (dir / name) + "'")
                              .c_str(),
                          "r");
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, probe), nullptr);
    ::pclose(probe);
    EXPECT_EQ(std::string(line), "tv,smpte170m\n") << "BT.601, limited range";
  }
}

}  // namespace

namespace {

// The README's pictures of the scenes are what the commands it shows make, byte for byte.
TEST(FirstUse, TheReadmesPicturesAreWhatItsCommandsMake) {
  const std::string readme = host_test::ReadFile(LATCHWORK_SOURCE_DIR "/README.md");
  const auto shots =
      testing_support::TextPattern("--screenshot ([0-9]+):docs/([a-z_]+\\.png)").AllMatches(readme);
  TempDir dir;
  int compared = 0;
  std::string arguments;
  for (const auto& shot : shots) {
    arguments += " --screenshot " + shot[1] + ":'" + (dir / shot[2]) + "'";
  }
  ASSERT_FALSE(arguments.empty());
  const auto run = host_test::RunLatchwork(arguments);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  for (const auto& shot : shots) {
    ++compared;
    const std::string& name = shot[2];
    SCOPED_TRACE(name);
    EXPECT_EQ(host_test::ReadFile(dir / name),
              host_test::ReadFile(LATCHWORK_SOURCE_DIR "/docs/" + name));
  }
  EXPECT_EQ(compared, 5) << "four scenes and the end screen";
}

}  // namespace

namespace {

// The overlay lists the keys in the smallest window too: 320 dots, 8 to a character of the VGA
// font, less a margin of 4 on each side.
TEST(FirstUse, TheKeyTableFitsTheSmallestWindow) {
  const std::string table = host::ViewerKeyTable();
  for (std::size_t start = 0; start < table.size();) {
    const std::size_t end = table.find('\n', start);
    EXPECT_LE(end - start, 39u) << table.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
