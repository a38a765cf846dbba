// ffmpeg is a child that is watched: whatever it does, the run ends, says in one line what ffmpeg
// did, keeps no video that ffmpeg did not make whole, and leaves no process of ffmpeg's behind.
#include <gtest/gtest.h>

#include "host/recordings/video_export.h"
#include "job.h"

namespace {

using host_test::Ended;
using host_test::FakeEncoder;
using host_test::Job;
using host_test::TempDir;
using namespace std::chrono_literals;

const std::vector<std::string> kShortRun = {"--stop-after-frames", "30"};

void ExpectEncoderGone(const FakeEncoder& encoder, const Job& job) {
  ASSERT_TRUE(encoder.started());
  EXPECT_EQ(encoder.group(), encoder.pid()) << "ffmpeg leads a process group of its own";
  EXPECT_NE(encoder.group(), job.pid()) << "a Ctrl+C at the terminal does not reach ffmpeg";
  EXPECT_TRUE(host_test::GroupIsGone(encoder.group())) << "something of ffmpeg's outlived the run";
}

TEST(Encoder, TheVideoIsKeptOnlyWhenFfmpegTookEverythingAndLeftAFile) {
  const std::string real_ffmpeg = host::FindOnPath("ffmpeg");
  if (real_ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    std::string what;
    std::string script;
    int exit_code;
    std::string said;
  };
  // Five pictures of 640 x 480 in YUV 4:2:0 (a byte and a half a pixel), as frames go to the
  // encoder at the default scale.
  const Case cases[] = {
      {"exits 0 before the end", "head -c 2304000 <&3 >/dev/null; echo 'had enough' >&2; exit 0", 1,
       "--video \"%\": ffmpeg exited early, after 5 of 30 frames; its last line: had enough"},
      {"exits 1 before the end",
       "head -c 2304000 <&3 >/dev/null; printf 'first words\\ncannot go on\\n' >&2; exit 1", 1,
       "ffmpeg exited with status 1 after 5 of 30 frames; its last line: cannot go on"},
      {"is killed", "head -c 2304000 <&3 >/dev/null; kill -9 $$", 1,
       "ffmpeg was killed by signal 9 (SIGKILL) after 5 of 30 frames; it said nothing"},
      {"reads everything and writes nothing", "cat <&3 >/dev/null & cat <&4 >/dev/null; wait", 1,
       "ffmpeg exited with status 0 but wrote nothing"},
      {"is the real one", "exec '" + real_ffmpeg + "' \"$@\"", 0, "encoding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FakeEncoder encoder(c.script);
    std::vector<std::string> args = kShortRun;
    args.insert(args.end(), {"--video", dir / "run.mkv", "--wav", dir / "run.wav"});
    Job job(args, {encoder.path_entry()});
    const Ended end = job.Wait();
    std::string said = c.said;
    if (const auto at = said.find('%'); at != std::string::npos)
      said.replace(at, 1, dir / "run.mkv");
    host_test::ExpectEnd(
        job, end, c.exit_code, said, dir.path(),
        c.exit_code == 0 ? std::set<std::string>{"run.mkv", "run.wav"} : std::set<std::string>{});
    ExpectEncoderGone(encoder, job);
  }
}

// ffmpeg that stops reading (here: never starts) blocks every write to it; a stop still ends the
// run at once, and ffmpeg and what it started go with it.
TEST(Encoder, AnEncoderThatStopsReadingNeverHoldsUpAStop) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    FakeEncoder encoder("sleep 1000");
    Job job({"--stop-after-frames", "3000", "--video", dir / "run.mkv"}, {encoder.path_entry()});
    // The frames' pipe full: the run waits on a write.
    ASSERT_TRUE(host_test::WaitUntil([&] { return encoder.started() && encoder.InputFull(3); }));
    ASSERT_FALSE(job.HasEnded());
    job.Signal(signal_number);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 130, "stopped by", dir.path(), {});
    ExpectEncoderGone(encoder, job);
  }
}

}  // namespace
