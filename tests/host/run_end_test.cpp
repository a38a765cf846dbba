// However a run ends (a signal at any moment, a reader that goes away, a refusal), it either
// publishes every output it was asked for or leaves nothing of them: no file under its name, no
// hidden temporary file, no frame, no directory it made, no process.
#include <gtest/gtest.h>

#include "host/recordings/frame_pictures.h"
#include "host/recordings/output_plan.h"
#include "host/recordings/recordings.h"
#include "host/recordings/video_export.h"
#include "job.h"

namespace {

using host_test::Ended;
using host_test::FakeEncoder;
using host_test::Job;
using host_test::Listing;
using host_test::TempDir;
using host_test::WaitUntil;
using namespace std::chrono_literals;

// Every kind of output at once, all in `dir`; the frames into a directory still to be made.
std::vector<std::string> EveryOutput(const TempDir& dir, const std::string& frames) {
  return {"--stop-after-frames",
          frames,
          "--video",
          dir / "run.mkv",
          "--wav",
          dir / "run.wav",
          "--frame-log",
          dir / "run.jsonl",
          "--io-trace",
          dir / "run.trace",
          "--screenshot",
          "10:" + (dir / "shot.png"),
          "--frames",
          dir / "frames/new"};
}

TEST(RunEnd, ASignalAtAnyMomentLeavesNothingAndEndsEveryProcess) {
  const std::string real_ffmpeg = host::FindOnPath("ffmpeg");
  if (real_ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  enum class Moment { kOutputsMade, kMidRun, kFinishing };
  struct Case {
    std::string what;
    Moment moment;
    int signal_number;
    bool to_group;  // as a terminal's Ctrl+C
  };
  const Case cases[] = {
      {"SIGINT as the first output appears", Moment::kOutputsMade, SIGINT, false},
      {"SIGTERM as the first output appears", Moment::kOutputsMade, SIGTERM, false},
      {"SIGHUP mid-run", Moment::kMidRun, SIGHUP, false},
      {"SIGTERM mid-run", Moment::kMidRun, SIGTERM, false},
      {"Ctrl+C mid-run", Moment::kMidRun, SIGINT, true},
      {"Ctrl+C while ffmpeg finishes", Moment::kFinishing, SIGINT, true},
      {"SIGTERM while ffmpeg finishes", Moment::kFinishing, SIGTERM, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The finishing stand-in takes every frame and sample, then takes its time; it notes a
    // SIGINT, which it must never see.
    FakeEncoder encoder(c.moment == Moment::kFinishing
                            ? "trap 'touch " + FakeEncoder::Quote("SIGINT") +
                                  "' INT\ncat <&3 >/dev/null & cat <&4 >/dev/null; wait\ntouch " +
                                  FakeEncoder::Quote("finishing") + "\nsleep 30 & wait"
                            : "exec '" + real_ffmpeg + "' \"$@\"");
    Job job(EveryOutput(dir, c.moment == Moment::kFinishing ? "100" : "2000"),
            {encoder.path_entry()});
    switch (c.moment) {
      case Moment::kOutputsMade:
        ASSERT_TRUE(WaitUntil([&] { return !Listing(dir.path()).empty(); }));
        break;
      case Moment::kMidRun:
        // The encoder under way: its first bytes are in the video.
        ASSERT_TRUE(WaitUntil([&] { return host_test::BytesWritten(dir.path(), "run.mkv") > 0; }));
        break;
      case Moment::kFinishing:
        ASSERT_TRUE(
            WaitUntil([&] { return std::filesystem::exists(encoder.marker("finishing")); }));
        break;
    }
    ASSERT_FALSE(job.HasEnded());
    if (c.to_group) {
      job.SignalGroup(c.signal_number);
    } else {
      job.Signal(c.signal_number);
    }
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 130, "stopped by SIG", dir.path(), {});
    if (encoder.started()) {
      EXPECT_TRUE(host_test::GroupIsGone(encoder.group()));
      EXPECT_FALSE(std::filesystem::exists(encoder.marker("SIGINT"))) << "Ctrl+C reached ffmpeg";
    }
  }
}

// A signal before latchwork has even set itself up may end it the default way (which a shell
// reports as the same 130); either way nothing is left.
TEST(RunEnd, ASignalRightAtTheStartLeavesNothing) {
  for (const auto delay : {0ms, 2ms, 5ms, 10ms, 20ms, 40ms}) {
    SCOPED_TRACE(delay.count());
    TempDir dir;
    Job job({"--headless", "--wav", dir / "run.wav", "--frame-log", dir / "run.jsonl", "--frames",
             dir / "frames"});
    std::this_thread::sleep_for(delay);
    job.Signal(SIGINT);
    const Ended end = job.Wait();
    EXPECT_TRUE(end.exit_code == 130 || end.killed_by == SIGINT) << end.standard_error;
    EXPECT_EQ(host_test::LatchworkLines(end.standard_error), end.exit_code == 130 ? 1 : 0);
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{});
    EXPECT_TRUE(host_test::GroupIsGone(job.pid()));
  }
}

// A reader of standard output that goes away (`latchwork ... | true`) is not the run's failure:
// its recordings are complete. An output that is that standard output has failed, though.
TEST(RunEnd, AReaderOfStandardOutputThatGoesAwayFailsOnlyAnOutputWrittenThere) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    int exit_code;
    std::string said;
    std::set<std::string> kept;
  };
  TempDir dir;
  // /dev/stdout as it is made, in a place of the test's own: a build that replaced it would not
  // replace the machine's.
  TempDir links;
  const std::string standard_output = links / "stdout";
  std::filesystem::create_symlink("/proc/self/fd/1", standard_output);
  const Case cases[] = {
      {"the intro's end screen", {"--headless", "--wav", dir / "run.wav"}, 0, "", {"run.wav"}},
      {"the frame log",
       {"--stop-after-frames", "20", "--wav", dir / "run.wav", "--frame-log", standard_output},
       1,
       "cannot write \"" + standard_output + "\": Broken pipe",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // the reader is gone before anything is written
    Job job(c.args, {}, fds[1]);
    ::close(fds[1]);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, c.exit_code, c.said, dir.path(), c.kept);
    std::filesystem::remove(dir / "run.wav");
  }
}

// --frames DIR: the directories it makes are made only once the run is sure to start, and go
// again with everything else when it does not end well; a reused DIR holds exactly the frames of
// the last run that ended well, and nothing of the user's is touched.
TEST(RunEnd, AFramesDirectoryHoldsExactlyTheFramesOfTheLastRunThatEndedWell) {
  TempDir dir;
  const std::string frames = dir / "frames";
  const auto frame_names = [](int count, std::set<std::string> others) {
    for (int n = 0; n < count; ++n) {
      others.insert(host::FramesDirectory::FileName(static_cast<std::uint64_t>(n)));
    }
    return others;
  };
  // Frames written so far by a run that is still going (they wait out of sight).
  const auto frames_under_way = [&] {
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(frames, ignored)) {
      if (e.path().parent_path().filename().string().starts_with(".")) return true;
    }
    return false;
  };
  const auto run = [&](std::vector<std::string> args, std::chrono::milliseconds interrupt_after) {
    Job job(args);
    if (interrupt_after.count() > 0) {
      EXPECT_TRUE(WaitUntil(frames_under_way));
      std::this_thread::sleep_for(interrupt_after);
      job.Signal(SIGINT);
    }
    const Ended end = job.Wait();
    // One line: how long the frames took, or why the run did not end well.
    EXPECT_EQ(host_test::LatchworkLines(end.standard_error), 1) << end.standard_error;
    EXPECT_TRUE(host_test::GroupIsGone(job.pid()));
    return end;
  };

  // Refused by a later check: nothing made.
  auto end = run({"--frames", dir / "frames/new/deeper", "--wav", "/proc/no/such.wav"}, 0ms);
  EXPECT_EQ(end.exit_code, 1);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{});
  // Interrupted: the directories it made go too.
  end = run({"--stop-after-frames", "3000", "--frames", frames}, 100ms);
  EXPECT_EQ(end.exit_code, 130);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{});

  end = run({"--stop-after-frames", "20", "--frames", frames}, 0ms);
  ASSERT_EQ(end.exit_code, 0) << end.standard_error;
  EXPECT_EQ(Listing(frames), frame_names(20, {}));
  host_test::WriteFile(frames + "/notes.txt", "mine");
  // A shorter run: the frames of the longer one that it did not write go.
  end = run({"--stop-after-frames", "10", "--frames", frames}, 0ms);
  ASSERT_EQ(end.exit_code, 0) << end.standard_error;
  EXPECT_EQ(Listing(frames), frame_names(10, {"notes.txt"}));
  const std::string first_frame = host_test::ReadFile(frames + "/frame-000000.png");
  // Interrupted while reusing it: it stays as the last good run left it.
  end = run({"--stop-after-frames", "3000", "--key-at", "0", "--frames", frames}, 100ms);
  EXPECT_EQ(end.exit_code, 130);
  EXPECT_EQ(Listing(frames), frame_names(10, {"notes.txt"}));
  EXPECT_EQ(host_test::ReadFile(frames + "/frame-000000.png"), first_frame);
  // Another output named like one of its frames would be lost among them.
  end = run({"--frames", frames, "--screenshot", "3:" + frames + "/frame-000003.png"}, 0ms);
  EXPECT_EQ(end.exit_code, 2);
  EXPECT_NE(end.standard_error.find("--screenshot"), std::string::npos) << end.standard_error;
}

// A signal that lands after the run's last look at the stop switch, before the renames, is not
// lost: the renames look once more, with the signals held, and publish nothing.
TEST(RunEnd, ASignalJustBeforeThePublicationKeepsEverythingUnpublished) {
  TempDir dir;
  host::RecordingRequest request;
  request.frame_log_path = dir / "run.jsonl";
  request.wav_path = dir / "run.wav";
  request.frames_dir = dir / "frames";
  host::PlanRefusal refusal;
  const auto plan = host::PlanOutputs(request, refusal);
  ASSERT_TRUE(plan) << refusal.message;
  host::StopSwitch stop;
  host::Recordings recordings(stop);
  std::string error;
  ASSERT_TRUE(recordings.Open(*plan, request, 0, error)) << error;
  ASSERT_TRUE(recordings.Finish(error)) << error;
  stop.Interrupt(SIGTERM);  // as the signal handler does
  EXPECT_FALSE(recordings.Commit(error));
  recordings.Abandon();
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{});
}

// A frames directory moved away while the run writes into it: the run fails at its next frame,
// and the hidden directory of frames under way goes, from wherever the directory went.
TEST(RunEnd, AFramesDirectoryMovedAwayDuringTheRunTakesNothingOfItWithIt) {
  TempDir dir;
  const std::string frames = dir / "frames";
  std::filesystem::create_directory(frames);
  host_test::WriteFile(frames + "/notes.txt", "mine");
  Job job({"--stop-after-frames", "3000", "--frames", frames});
  // Frames under way, in the hidden directory.
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& name : Listing(frames)) {
      if (name.starts_with(".") && !Listing(frames + "/" + name).empty()) return true;
    }
    return job.HasEnded();
  }));
  ASSERT_FALSE(job.HasEnded());
  std::filesystem::rename(frames, dir / "moved");
  const Ended end = job.Wait();
  host_test::ExpectEnd(job, end, 1, "No such file or directory", dir.path(), {"moved"});
  EXPECT_EQ(Listing(dir / "moved"), std::set<std::string>{"notes.txt"});
}

}  // namespace
