// ffmpeg is a child that is watched: whatever it does, the run ends, says in one line what ffmpeg
// did, keeps no video that ffmpeg did not make whole, and leaves no process of ffmpeg's behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <future>

#include "host/files/message_tail.h"
#include "host/recordings/video_export.h"
#include "job.h"
#include "private_mount.h"
#include "support/text_pattern.h"

namespace {

using host_test::Ended;
using host_test::FakeEncoder;
using host_test::Job;
using host_test::TempDir;
using host_test::WaitUntil;
using namespace std::chrono_literals;

const std::vector<std::string> kShortRun = {"--stop-after-frames", "30"};
// Longer than any test waits for: a run that gets to its end has gone on feeding a dead encoder.
const std::vector<std::string> kLongRun = {"--stop-after-frames", "3000"};

// Reads everything on both inputs, each by a child of its own: the frames a page at a time,
// slower than the run sends them, so that their pipe fills while the run goes on.
const std::string kReadsSlowly =
    "while head -c 4096 <&3 >/dev/null; do :; done & cat <&4 >/dev/null & wait";

// Frames the encoder took and frames the run sent it, from "after N of M frames".
struct FramesSaid {
  int taken = -1;
  int sent = -1;
};
FramesSaid FramesIn(const std::string& standard_error) {
  const auto said =
      testing_support::TextPattern("after ([0-9]+) of ([0-9]+) frames").AllMatches(standard_error);
  if (said.empty()) return {};
  return {std::stoi(said[0][1]), std::stoi(said[0][2])};
}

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
       "--video \"%\": ffmpeg exited early, after 5 of # frames; its last line: had enough"},
      {"exits 1 before the end",
       "head -c 2304000 <&3 >/dev/null; printf 'first words\\ncannot go on\\n' >&2; exit 1", 1,
       "ffmpeg exited with status 1 after 5 of # frames; its last line: cannot go on"},
      {"is killed", "head -c 2304000 <&3 >/dev/null; kill -9 $$", 1,
       "ffmpeg was killed by signal 9 (SIGKILL) after 5 of # frames; it said nothing"},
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
    // The path, and the frames sent (however many went before the end was seen).
    std::string said = c.said;
    if (const auto at = said.find('%'); at != std::string::npos)
      said.replace(at, 1, dir / "run.mkv");
    if (const auto at = said.find('#'); at != std::string::npos)
      said.replace(at, 1, std::to_string(FramesIn(end.standard_error).sent));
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

// An encoder that ends before its input does ends the run then and there, not after the run has
// gone on feeding it to the end: the run sends it no more than its queue holds beyond what it took
// (a build that noticed only at the end sends all 3000), or, where what it left behind holds its
// pipes and stops reading, the run does not wait on those for ever.
TEST(Encoder, AnEncoderThatEndsEarlyEndsTheRunAtOnce) {
  enum class Then { kNothing, kStopItsFamilyAndKillIt };
  struct Case {
    std::string what;
    std::string script;
    Then then;
    std::string said;
  };
  const Case cases[] = {
      {"exits 0", "head -c 2304000 <&3 >/dev/null; exit 0", Then::kNothing,
       "ffmpeg exited early, after 5 of"},
      {"is killed", "head -c 2304000 <&3 >/dev/null; kill -9 $$", Then::kNothing,
       "ffmpeg was killed by signal 9 (SIGKILL) after 5 of"},
      {"is killed, its children holding its pipes", kReadsSlowly, Then::kStopItsFamilyAndKillIt,
       "ffmpeg was killed by signal 9 (SIGKILL) after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FakeEncoder encoder(c.script);
    std::vector<std::string> args = kLongRun;
    args.insert(args.end(), {"--video", dir / "run.mkv"});
    Job job(args, {encoder.path_entry()});
    if (c.then == Then::kStopItsFamilyAndKillIt) {
      ASSERT_TRUE(WaitUntil([&] { return encoder.started() && encoder.InputFull(3); }));
      ::kill(-encoder.group(), SIGSTOP);
      ::kill(encoder.pid(), SIGKILL);
    }
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, c.said, dir.path(), {});
    ExpectEncoderGone(encoder, job);
    const FramesSaid frames = FramesIn(end.standard_error);
    EXPECT_LE(frames.sent, frames.taken + 64) << end.standard_error;
    EXPECT_LT(frames.sent, 3000) << end.standard_error;
  }
}

// An encoder that takes no input while the run waits on it (stuck, or stopped with SIGSTOP), or
// that takes it all and never exits, is ended with all it started once its patience is over:
// one line, exit 1, nothing kept. The patience is cut short here through its setting; a setting
// that is no length is refused.
TEST(Encoder, AStuckEncoderIsEndedOnceItsPatienceIsOver) {
  enum class Then { kNothing, kStopIt };
  struct Case {
    std::string what;
    std::string script;
    Then then;
    std::string said;
  };
  const Case cases[] = {
      {"never reads", "sleep 1000", Then::kNothing,
       "ffmpeg took no input for 3 s while the run waited on it, after 0 of"},
      {"is stopped", kReadsSlowly, Then::kStopIt,
       "ffmpeg took no input for 3 s while the run waited on it, after"},
      {"reads everything and never exits",
       "cat <&3 >/dev/null & cat <&4 >/dev/null; wait; exec sleep 1000", Then::kNothing,
       "ffmpeg did not exit within 3 s of the end of its input, and was ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FakeEncoder encoder(c.script);
    std::vector<std::string> args =
        c.then == Then::kStopIt ? kLongRun : std::vector<std::string>(kShortRun);
    args.insert(args.end(), {"--video", dir / "run.mkv"});
    Job job(args, {encoder.path_entry(), "LATCHWORK_ENCODER_TIMEOUT=3"});
    if (c.then == Then::kStopIt) {
      ASSERT_TRUE(WaitUntil([&] { return encoder.started() && encoder.InputFull(3); }));
      ::kill(-encoder.group(), SIGSTOP);
    }
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, c.said, dir.path(), {});
    ExpectEncoderGone(encoder, job);
  }
  TempDir dir;
  const auto refused =
      host_test::RunLatchwork("--stop-after-frames 5 --video '" + (dir / "run.mkv") + "'",
                              "LATCHWORK_ENCODER_TIMEOUT=soon");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.standard_error.find("LATCHWORK_ENCODER_TIMEOUT='soon': not a number of "
                                        "seconds"),
            std::string::npos)
      << refused.standard_error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// What the encoder starts goes with it, however far it went: into a process group of its own,
// into a session of its own, or into a session of its own and then left there by its parent.
TEST(Encoder, WhatAnEncoderStartsEndsWithItWhereverItWent) {
  const std::string real_ffmpeg = host::FindOnPath("ffmpeg");
  if (real_ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const auto away = [](const std::string& how) {
    return "/usr/bin/python3 -c 'import os; os." + how +
           "; os.execvp(\"sleep\", [\"sleep\", \"1000\"])' & echo $! > " +
           FakeEncoder::Quote("left");
  };
  struct Case {
    std::string what;
    std::string start;
  };
  const Case cases[] = {
      {"a group of its own", away("setpgid(0, 0)")},
      {"a session of its own", away("setsid()")},
      {"a session of its own, orphaned", "(" + away("setsid()") + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FakeEncoder encoder(c.start + "\nexec '" + real_ffmpeg + "' \"$@\"");
    std::vector<std::string> args = kShortRun;
    args.insert(args.end(), {"--video", dir / "run.mkv"});
    Job job(args, {encoder.path_entry()});
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 0, "", dir.path(), {"run.mkv"});
    const pid_t left = std::stoi(host_test::ReadFile(encoder.marker("left")));
    EXPECT_TRUE(WaitUntil([left] {
      ::waitpid(left, nullptr, WNOHANG);  // the test's, if latchwork ended before it
      return ::kill(left, 0) != 0 && errno == ESRCH;
    })) << "the encoder's child outlived the run";
    ::kill(left, SIGKILL);
  }
}

// An encoder that says a great deal costs no more than one that says a line: only the last few
// kilobytes are kept, and its last line closes ours.
TEST(Encoder, OnlyTheLastOfWhatAnEncoderSaysIsKept) {
  TempDir dir;
  FakeEncoder encoder(
      "yes 'the encoder goes on about something' | head -n 2500000 >&2\n"
      "echo 'cannot go on' >&2; exit 1");
  std::vector<std::string> args = kShortRun;
  args.insert(args.end(), {"--video", dir / "run.mkv"});
  Job job(args, {encoder.path_entry()});
  const Ended end = job.Wait();
  host_test::ExpectEnd(job, end, 1, "ffmpeg exited with status 1 after 0 of", dir.path(), {});
  EXPECT_NE(end.standard_error.find("; its last line: cannot go on"), std::string::npos);
  EXPECT_LT(end.standard_error.size(), host::MessageTail::kKeptBytes + 1024);
  ExpectEncoderGone(encoder, job);
}

// A character device of the test's own, on a tmpfs in a mount namespace of its own: a run that
// replaced it would replace nothing of the machine's.
class PrivateNullDevice {
 public:
  PrivateNullDevice(const std::string& dir, const std::string& name)
      : tmpfs_(dir, "mode=0755"),
        made_(tmpfs_.mounted() &&
              ::mknod((dir + "/" + name).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {}
  bool made() const { return made_; }

 private:
  host_test::PrivateTmpfs tmpfs_;
  bool made_;
};

// All a writer sends on `fd` until every writer has closed it.
std::future<std::string> Collect(std::function<int()> open) {
  return std::async(std::launch::async, [open] {
    std::string bytes;
    const int fd = open();
    char chunk[65536];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
      if (n > 0) bytes.append(chunk, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    if (fd >= 0) ::close(fd);
    return bytes;
  });
}

// "30 video frames, sound": what ffprobe finds in a video, read to its end.
std::string Contents(const std::string& path) {
  const std::string command =
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,nb_read_frames -of csv=p=0 '" +
      path + "'";
  std::string found;
  FILE* pipe = ::popen(command.c_str(), "r");
  char line[128];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string entry = line;
    if (entry.starts_with("video,"))
      found += std::to_string(std::stoi(entry.substr(6))) + " frames";
    if (entry.starts_with("audio,")) found += ", sound";
  }
  if (pipe != nullptr) ::pclose(pipe);
  return found;
}

// A video goes to a stream as it is made: a named pipe, the run's own standard output (a pipe
// here), a character device, in every container; an MP4, which as a file is finished by going
// back to its start, in fragments.
TEST(Encoder, AVideoGoesToAStreamAsItIsMade) {
  if (host::FindOnPath("ffprobe").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  enum class Stream { kNamedPipe, kStandardOutput, kDevice };
  struct Case {
    std::string what;
    Stream stream;
    std::string name;
  };
  const Case cases[] = {
      {"a named pipe, Matroska", Stream::kNamedPipe, "run.mkv"},
      {"a named pipe, WebM", Stream::kNamedPipe, "run.webm"},
      {"a named pipe, MP4", Stream::kNamedPipe, "run.mp4"},
      {"standard output, MP4", Stream::kStandardOutput, "run.mp4"},
      {"a character device, Matroska", Stream::kDevice, "run.mkv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TempDir received;
    const std::string path = dir / c.name;
    std::future<std::string> reader;
    int standard_output = -1;
    std::unique_ptr<PrivateNullDevice> device;
    switch (c.stream) {
      case Stream::kNamedPipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        reader = Collect([path] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
        break;
      case Stream::kStandardOutput: {
        std::filesystem::create_symlink("/proc/self/fd/1", path);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        standard_output = ends[1];
        reader = Collect([fd = ends[0]] { return fd; });
        break;
      }
      case Stream::kDevice:
        device = std::make_unique<PrivateNullDevice>(dir / "dev", c.name);
        if (!device->made()) GTEST_SKIP() << "no private mount namespace here";
        break;
    }
    const std::string target = c.stream == Stream::kDevice ? dir / ("dev/" + c.name) : path;
    std::vector<std::string> args = kShortRun;
    args.insert(args.end(), {"--video", target});
    Job job(args, {}, standard_output);
    if (standard_output >= 0) ::close(standard_output);
    const Ended end = job.Wait();
    // A run that never opened the pipe leaves its reader waiting: a writer of the test's own
    // lets it go.
    if (c.stream == Stream::kNamedPipe) ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    host_test::ExpectEnd(job, end, 0, "", dir.path(),
                         {c.stream == Stream::kDevice ? "dev" : c.name});
    // Written to, never replaced.
    const mode_t type = c.stream == Stream::kNamedPipe ? S_IFIFO
                        : c.stream == Stream::kDevice  ? S_IFCHR
                                                       : S_IFLNK;
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, type);
    if (!reader.valid()) continue;
    const std::string video = reader.get();
    host_test::WriteFile(received / c.name, video);
    EXPECT_EQ(Contents(received / c.name), "30 frames, sound");
    if (c.name.ends_with(".mp4")) {
      EXPECT_NE(video.find("moof"), std::string::npos) << "written in fragments";
    }
  }
}

// The encoder is found where execvp finds programs, PATH or not; a run that has too few
// descriptors to start it says so.
TEST(Encoder, IsFoundWithoutPathAndNeedsDescriptorsToStart) {
  std::string search(::confstr(_CS_PATH, nullptr, 0), '\0');
  ::confstr(_CS_PATH, search.data(), search.size());
  const std::string ffmpeg = host::FindOnPath("ffmpeg");
  if (ffmpeg.empty() || search.find(ffmpeg.substr(0, ffmpeg.rfind('/'))) == std::string::npos) {
    GTEST_SKIP() << "no ffmpeg on the system's own path (" << search << ")";
  }
  struct Case {
    std::string what;
    std::string environment;
    int exit_code;
    std::string said;
  };
  const Case cases[] = {
      {"no PATH", "env -u PATH", 0, "encoding"},
      {"8 descriptors", "prlimit --nofile=8", 1,
       "too many files are open (this process may have 8"},
      {"11 descriptors", "prlimit --nofile=11", 1,
       "too many files are open (this process may have 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto run = host_test::RunLatchwork(
        "--stop-after-frames 5 --video '" + (dir / "run.mkv") + "'", c.environment);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
    EXPECT_EQ(host_test::LatchworkLines(run.standard_error), 1) << run.standard_error;
    EXPECT_NE(run.standard_error.find(c.said), std::string::npos) << run.standard_error;
    EXPECT_EQ(host_test::Listing(dir.path()).size(), c.exit_code == 0 ? 1u : 0u);
  }
}

}  // namespace
