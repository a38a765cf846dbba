#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "job.h"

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

// A still or a page of a frame before the start point is refused at once, with the frame the
// start point lands on, not after a run that could never make it.
TEST(Refusals, AFrameBeforeTheStartPointIsRefusedBeforeTheRun) {
  TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"--start-at lens --screenshot '100:" + (dir / "x.png") + "'",
       "--screenshot \"" + (dir / "x.png") + "\": frame 100 is before --start-at lens, frame 936"},
      {"--start-at 200 --beam-view '10-20:" + (dir / "pages") + "'",
       "--beam-view \"" + (dir / "pages") + "\": frame 10 is before --start-at 200"},
  };
  for (const auto& [arguments, said] : cases) {
    SCOPED_TRACE(arguments);
    const auto run = RunLatchwork(arguments);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.standard_error, "latchwork: " + said + "\n");
    EXPECT_TRUE(run.standard_output.empty()) << "the intro did not run";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// The intro's own run-time error 203 stays its own (on standard output, with its exit code), and
// a line of ours says how much memory it needs.
TEST(Refusals, AnIntroOutOfMemorySaysHowMuchItNeeds) {
  const auto run = RunLatchwork("--headless --memory 460");
  EXPECT_EQ(run.exit_code, 203);
  EXPECT_TRUE(run.standard_output.starts_with("Runtime error 203 at ")) << run.standard_output;
  EXPECT_EQ(run.standard_error,
            "latchwork: the intro ran out of memory (its run-time error 203: the heap could not "
            "give it its work buffer) with --memory 460; it needs --memory 503 or more\n");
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

// Sets or clears a file's append-only flag (chattr +a), as root may; whether it could.
bool SetAppendOnly(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// Clears the flags it set when the test ends, so that the scratch directory can go.
class AppendOnly {
 public:
  explicit AppendOnly(std::string path)
      : path_(std::move(path)), set_(SetAppendOnly(path_, true)) {}
  ~AppendOnly() {
    if (set_) SetAppendOnly(path_, false);
  }
  bool set() const { return set_; }

 private:
  std::string path_;
  bool set_;
};

// What the renames at the end of a run would meet is looked at before the run: a file or a
// directory flagged append-only, something of the user's under a frame's name, another user's
// file in a sticky directory. Each is refused in one line before anything runs or is made, and
// what was there stays as it was.
TEST(Refusals, WhatTheFinalRenamesWouldMeetIsRefusedBeforeTheRun) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // for the other user's case
  host_test::WriteFile(dir / "kept.wav", "mine");
  std::filesystem::create_directory(dir / "locked");
  std::filesystem::create_directories(dir / "frames");
  host_test::WriteFile(dir / "frames/frame-000001.png", "an earlier frame");
  std::filesystem::create_directories(dir / "folders/frame-000005.png");
  host_test::WriteFile(dir / "folders/frame-000005.png/notes.txt", "mine");
  const AppendOnly file(dir / "kept.wav");
  const AppendOnly directory(dir / "locked");
  const AppendOnly frame(dir / "frames/frame-000001.png");
  // A sticky directory, as /tmp is, with a file that another user lets everyone write but that
  // only its owner may replace; the run is made by a third user.
  std::filesystem::create_directory(dir / "sticky");
  ::chmod((dir / "sticky").c_str(), 01777);
  host_test::WriteFile(dir / "sticky/theirs.wav", "theirs");
  ::chmod((dir / "sticky/theirs.wav").c_str(), 0666);
  const bool other_users = ::geteuid() == 0 &&
                           ::chown((dir / "sticky/theirs.wav").c_str(), 65533, 65533) == 0 &&
                           std::filesystem::exists("/usr/bin/setpriv");
  struct Case {
    std::string what;
    bool possible;
    std::vector<std::string> outputs;
    std::string said;
    bool as_another_user = false;
  };
  const Case cases[] = {
      {"an append-only file", file.set(), {"--wav", dir / "kept.wav"}, "(it is append-only)"},
      {"a new file in an append-only directory",
       directory.set(),
       {"--frame-log", dir / "locked/new.jsonl"},
       "(its directory is append-only)"},
      {"an append-only frame of an earlier run",
       frame.set(),
       {"--frames", dir / "frames"},
       "frame-000001.png\": Operation not permitted (it is append-only)"},
      {"a directory named like a frame", true, {"--frames", dir / "folders"}, "Is a directory"},
      {"another user's file in a sticky directory",
       other_users,
       {"--wav", dir / "sticky/theirs.wav"},
       "(another user's file in a sticky directory)",
       true},
  };
  const std::set<std::string> there = {"folders", "frames", "kept.wav", "locked", "sticky"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.possible) {
      std::cerr << "skipped: " << c.what
                << " (needs root: chattr on this file system, or a second user)\n";
      continue;
    }
    // The scroller ends at once on an early key, and the end screen follows: a run that
    // started would show it.
    std::vector<std::string> args = {"--headless", "--no-sound-card", "--key-at", "100"};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    host_test::JobStart start;
    if (c.as_another_user) {
      args.insert(args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", LATCHWORK_BINARY});
      start.program = "/usr/bin/setpriv";
    }
    host_test::Job job(args, start);
    const host_test::Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, c.said, dir.path(), there);
    EXPECT_TRUE(end.standard_output.empty()) << "refused before the run";
  }
  EXPECT_EQ(host_test::ReadFile(dir / "kept.wav"), "mine");
  EXPECT_EQ(host_test::Listing(dir / "locked"), std::set<std::string>{});
  EXPECT_EQ(host_test::Listing(dir / "frames"), std::set<std::string>{"frame-000001.png"});
  EXPECT_EQ(host_test::Listing(dir / "folders"), std::set<std::string>{"frame-000005.png"});
  EXPECT_EQ(host_test::ReadFile(dir / "folders/frame-000005.png/notes.txt"), "mine");
  EXPECT_EQ(host_test::Listing(dir / "sticky"), std::set<std::string>{"theirs.wav"});
  EXPECT_EQ(host_test::ReadFile(dir / "sticky/theirs.wav"), "theirs");
}

}  // namespace
