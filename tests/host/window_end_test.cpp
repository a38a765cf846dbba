// The window's end is the run's own: a display that goes away (the server ends, another client
// destroys the window or closes our connection) ends the run with one line of ours, exit code 1
// and nothing kept; so does a Ctrl+C, with the exit code of an interrupted run.
#include <gtest/gtest.h>

#include "host/recordings/video_export.h"
#include "job.h"
#include "xvfb.h"

namespace {

using host_test::Ended;
using host_test::Job;
using host_test::TempDir;
using host_test::Xvfb;
using namespace std::chrono_literals;

const std::vector<std::string> kWindowed = {"SDL_AUDIODRIVER=dummy"};

Job WindowedRun(const TempDir& dir) {
  return Job({"--wav", dir / "run.wav"}, kWindowed);
}

// Waits until the window is there and its loop takes keys: M mutes, and the title says so.
bool WindowUp() {
  std::string title;
  return std::system(
             "timeout 120 xdotool search --sync --onlyvisible --name '^LATCHWORK' key --window %1 m"
             " >/dev/null") == 0 &&
         host_test::WaitUntil([&] {
           FILE* pipe = ::popen(
               "xdotool search --onlyvisible --name '^LATCHWORK' getwindowname %1 2>/dev/null",
               "r");
           char line[128] = {};
           if (pipe && std::fgets(line, sizeof line, pipe)) title = line;
           if (pipe) ::pclose(pipe);
           return title == "LATCHWORK - muted\n";
         });
}

TEST(WindowEnd, ADisplayThatGoesAwayEndsTheRunWithOneLineAndNothingKept) {
  if (host::FindOnPath("Xvfb").empty() || host::FindOnPath("xdotool").empty()) {
    GTEST_SKIP() << "Xvfb or xdotool is not installed";
  }
  struct Case {
    std::string what;
    std::function<void(Xvfb&)> end_display;
  };
  const Case cases[] = {
      {"the X server ends", [](Xvfb& x) { x.Kill(); }},
      {"another client destroys the window",
       [](Xvfb&) { std::system("xdotool search --name LATCHWORK windowclose"); }},
      {"the server closes our connection",
       [](Xvfb&) { std::system("xdotool search --name LATCHWORK windowkill"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Xvfb x;
    ASSERT_TRUE(x.running());
    TempDir dir;
    Job job = WindowedRun(dir);
    ASSERT_TRUE(WindowUp());
    ASSERT_FALSE(job.HasEnded());
    c.end_display(x);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, "latchwork: the display went away", dir.path(), {});
  }
}

// Ctrl+C ends a windowed run as it does a headless one, without playing out the queued sound
// first; how soon it ends is a figure of bench/window_stop.sh.
TEST(WindowEnd, ACtrlCInTheWindowStopsTheRunAndKeepsNothing) {
  if (host::FindOnPath("Xvfb").empty() || host::FindOnPath("xdotool").empty()) {
    GTEST_SKIP() << "Xvfb or xdotool is not installed";
  }
  Xvfb x;
  ASSERT_TRUE(x.running());
  TempDir dir;
  Job job = WindowedRun(dir);
  ASSERT_TRUE(WindowUp());
  job.SignalGroup(SIGINT);
  host_test::ExpectEnd(job, job.Wait(), 130, "stopped by SIGINT", dir.path(), {});
}

}  // namespace
