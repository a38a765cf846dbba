// The window's end is the run's own: a display that goes away (the server ends, another client
// destroys the window or closes our connection) ends the run with one line of ours, exit code 1
// and nothing kept; a Ctrl+C ends it within about a frame, without playing out the queued sound.
#include <gtest/gtest.h>

#include "host/video_export.h"
#include "job.h"
#include "xvfb.h"

namespace {

using host_test::Ended;
using host_test::Job;
using host_test::TempDir;
using host_test::Xvfb;
using namespace std::chrono_literals;

const std::vector<std::string> kWindowed = {"SDL_AUDIODRIVER=dummy"};

// Waits until the window is there, and then a little for the run to be well under way.
bool WindowUp() {
  const bool found =
      std::system("timeout 10 xdotool search --sync --name LATCHWORK >/dev/null") == 0;
  std::this_thread::sleep_for(500ms);
  return found;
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
    Job job({"--wav", dir / "run.wav"}, kWindowed);
    ASSERT_TRUE(WindowUp());
    ASSERT_FALSE(job.HasEnded());
    c.end_display(x);
    const Ended end = job.Wait(5000ms);
    host_test::ExpectEnd(job, end, 1, "latchwork: the display went away", dir.path(), {});
  }
}

// Within a frame, give or take the time a process takes to close its window and exit; the sound
// queued ahead (a tenth of a second or more) is not waited for. A sanitized build takes its time
// closing the window and the sound device, and is given more of it.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kStopsWithin = 1000ms;
#else
constexpr auto kStopsWithin = 250ms;
#endif

TEST(WindowEnd, ACtrlCInTheWindowStopsAtOnce) {
  if (host::FindOnPath("Xvfb").empty() || host::FindOnPath("xdotool").empty()) {
    GTEST_SKIP() << "Xvfb or xdotool is not installed";
  }
  Xvfb x;
  ASSERT_TRUE(x.running());
  TempDir dir;
  Job job({"--wav", dir / "run.wav"}, kWindowed);
  ASSERT_TRUE(WindowUp());
  const auto sent = std::chrono::steady_clock::now();
  job.SignalGroup(SIGINT);
  ASSERT_TRUE(host_test::WaitUntil([&] { return job.HasEnded(); }, 5000ms));
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_LT(took, kStopsWithin)
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  host_test::ExpectEnd(job, job.Wait(), 130, "stopped by SIGINT", dir.path(), {});
}

}  // namespace
