// Runs hold whatever environment they are started in: standard streams closed, signals ignored
// or sent from anywhere, a file-size limit, no thread to be had, a working directory deeper than
// any full path may be. Each either runs as it should or fails in one line, leaving nothing.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "job.h"

namespace {

using host_test::Ended;
using host_test::FakeEncoder;
using host_test::Job;
using host_test::JobStart;
using host_test::Listing;
using host_test::TempDir;
using host_test::WaitUntil;

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// A run started with a standard stream closed writes its outputs as if it had been open: no
// output takes the stream's number, and with it the end screen or a message meant for it.
TEST(Environment, AClosedStandardStreamTakesNoOutputsPlace) {
  // The scroller ends at once on a key typed before it, and the end screen follows.
  const std::vector<std::string> short_intro = {"--headless", "--no-sound-card", "--key-at", "100"};
  // The stand-in encoder takes everything and leaves a file, as ffmpeg does.
  FakeEncoder encoder(
      "cat <&3 >/dev/null & cat <&4 >/dev/null; wait\nfor last; do :; done\necho video > "
      "\"$last\"");
  struct Case {
    std::string what;
    std::string shell;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"standard output closed, a frame log", "exec >&-", {"--frame-log", "run.jsonl"}},
      {"standard output closed, a WAV", "exec >&-", {"--wav", "run.wav"}},
      {"standard error closed, a frame log and a video",
       "exec 2>&-",
       {"--frame-log", "run.jsonl", "--video", "run.mkv"}},
      {"all three closed", "exec <&- >&- 2>&-", {"--frame-log", "run.jsonl", "--wav", "run.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::string> args = short_intro;
    for (const std::string& a : c.args) args.push_back(a.starts_with("--") ? a : dir / a);
    JobStart start;
    start.shell = c.shell;
    start.environment = {encoder.path_entry()};
    Job job(args, start);
    const Ended end = job.Wait();
    EXPECT_EQ(end.exit_code, 0) << end.standard_error;
    EXPECT_TRUE(host_test::GroupIsGone(job.pid()));
    if (std::filesystem::exists(dir / "run.jsonl")) {
      const std::string log = host_test::ReadFile(dir / "run.jsonl");
      const int frames = Lines(log);
      EXPECT_GT(frames, 1000);
      // Every line is a frame's: no end screen, no message among them.
      EXPECT_EQ(log.find("\r\n"), std::string::npos);
      EXPECT_EQ(log.find("latchwork:"), std::string::npos);
      EXPECT_EQ(static_cast<int>(std::count(log.begin(), log.end(), '{')), frames);
    }
    if (std::filesystem::exists(dir / "run.wav")) {
      const std::string wav = host_test::ReadFile(dir / "run.wav");
      ASSERT_GT(wav.size(), 44u);
      EXPECT_EQ(U32At(wav, 4) + 8, wav.size()) << "the file is as long as its header says";
      EXPECT_EQ(U32At(wav, 40) + 44, wav.size());
    }
    if (std::filesystem::exists(dir / "run.mkv")) {
      EXPECT_EQ(host_test::ReadFile(dir / "run.mkv"), "video\n");
    }
    std::set<std::string> outputs;
    for (const std::string& a : c.args) {
      if (!a.starts_with("--")) outputs.insert(a);
    }
    EXPECT_EQ(Listing(dir.path()), outputs);
  }
}

// The WAV of a run goes into a pipe that the test reads only once it has sent the signal, so
// that the run is still under way, waiting on the pipe, when the signal comes.
class PipedRun {
 public:
  PipedRun(const TempDir& dir, const std::string& shell) : fifo_(dir / "sound") {
    ::mkfifo(fifo_.c_str(), 0644);
    JobStart start;
    start.shell = shell;
    job_ = std::make_unique<Job>(
        std::vector<std::string>{"--headless", "--stop-after-frames", "300", "--wav", fifo_,
                                 "--frame-log", dir / "run.jsonl"},
        start);
    reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  }
  ~PipedRun() {
    if (reader_ >= 0) ::close(reader_);
  }
  Job& job() { return *job_; }
  // Whether the run waits on the pipe: all the room there is, is taken.
  bool Full() const {
    int unread = 0;
    const int size = ::fcntl(reader_, F_GETPIPE_SZ);
    return ::ioctl(reader_, FIONREAD, &unread) == 0 && size > 0 && unread > size - 4096;
  }
  // Everything until the run closes the pipe; a run that never does is ended by the guard.
  std::size_t Drain() {
    std::size_t bytes = 0;
    char chunk[65536];
    WaitUntil([&] {
      const ssize_t n = ::read(reader_, chunk, sizeof chunk);
      if (n > 0) bytes += static_cast<std::size_t>(n);
      return n == 0 || job_->HasEnded();
    });
    return bytes;
  }

 private:
  std::string fifo_;
  std::unique_ptr<Job> job_;
  int reader_ = -1;
};

// A signal ignored when latchwork starts (nohup, `trap '' INT`, a shell's background job) stays
// ignored: the run goes on and keeps what it made. Every other signal whose default would end
// the process stops the run as SIGTERM does, with nothing kept: 130 for the signals a terminal
// and a service manager send, as ever, and for the rest 128 + the signal's number.
TEST(Environment, IgnoredSignalsStayIgnoredAndEveryOtherSignalStopsTheRun) {
  struct Case {
    std::string shell;
    int signal_number;
    int exit_code;  // 0: the run goes on to its end
  };
  const Case cases[] = {
      {"trap '' HUP", SIGHUP, 0},
      {"trap '' INT", SIGINT, 0},
      {"trap '' TERM USR1", SIGUSR1, 0},
      {"", SIGHUP, 130},
      {"", SIGUSR1, 128 + SIGUSR1},
      {"", SIGUSR2, 128 + SIGUSR2},
      {"", SIGALRM, 128 + SIGALRM},
      {"", SIGQUIT, 128 + SIGQUIT},
      {"", SIGVTALRM, 128 + SIGVTALRM},
      // Sent by another process, these are not the kernel's answer to a write of ours.
      {"", SIGPIPE, 128 + SIGPIPE},
      {"", SIGXFSZ, 128 + SIGXFSZ},
      {"", SIGRTMIN + 2, 128 + SIGRTMIN + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(sigabbrev_np(c.signal_number) ? sigabbrev_np(c.signal_number) : "RT") +
                 (c.shell.empty() ? "" : " after " + c.shell));
    TempDir dir;
    PipedRun run(dir, c.shell);
    ASSERT_TRUE(WaitUntil([&] { return run.Full() || run.job().HasEnded(); }));
    ASSERT_FALSE(run.job().HasEnded());
    run.job().Signal(c.signal_number);
    const std::size_t sound_bytes = run.Drain();
    const Ended end = run.job().Wait();
    if (c.exit_code == 0) {
      host_test::ExpectEnd(run.job(), end, 0, "", dir.path(), {"run.jsonl", "sound"});
      EXPECT_EQ(Lines(host_test::ReadFile(dir / "run.jsonl")), 300);
      EXPECT_GT(sound_bytes, 700'000u) << "the sound of all 300 frames";
    } else {
      host_test::ExpectEnd(run.job(), end, c.exit_code, "; nothing was kept", dir.path(),
                           {"sound"});
      EXPECT_EQ(end.killed_by, 0) << "stopped, not killed";
    }
  }
}

// The file-size limit (`ulimit -f`) is an output that cannot be written, as a full disk is.
TEST(Environment, AFileSizeLimitFailsTheOutputThatMeetsIt) {
  struct Case {
    std::string what;
    std::vector<std::string> outputs;  // after --stop-after-frames 2000
  };
  const Case cases[] = {
      {"a WAV", {"--wav", "run.wav"}},
      {"a WAV beside frames", {"--raw-stills", "--frames", "frames", "--wav", "run.wav"}},
      {"an I/O trace", {"--io-trace", "run.trace"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::string> args = {"--headless", "--stop-after-frames", "2000"};
    for (const std::string& a : c.outputs) args.push_back(a.starts_with("--") ? a : dir / a);
    JobStart start;
    start.shell = "ulimit -f 200";  // 200 KB a file: the sound of a second, a trace's first frames
    Job job(args, start);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, "File too large", dir.path(), {});
  }
}

// With no thread to be had (each would want a stack larger than the address space may grow), a
// recording cannot be set up: one line, nothing made.
TEST(Environment, NoThreadForARecordingIsOneLineAndNothingMade) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  TempDir dir;
  JobStart start;
  start.shell = "ulimit -s 524288; ulimit -v 409600";
  for (const auto& [option, path] : {std::pair{"--frames", "frames/new"}, {"--wav", "run.wav"}}) {
    SCOPED_TRACE(option);
    Job job({"--headless", "--stop-after-frames", "30", "--frame-log", dir / "run.jsonl", option,
             dir / path},
            start);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, "cannot set up the recordings", dir.path(), {});
  }
}

// Deep directories, made one level at a time (no single path reaches them), and removed the
// same way.
class DeepDirectory {
 public:
  DeepDirectory(const TempDir& dir, int levels) : top_(dir / "deep") {
    const std::string name(200, 'd');
    std::filesystem::create_directory(top_);
    int fd = ::open(top_.c_str(), O_DIRECTORY);
    for (int i = 0; i < levels; ++i) {
      ::mkdirat(fd, name.c_str(), 0755);
      const int next = ::openat(fd, name.c_str(), O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    fd_ = fd;
  }
  ~DeepDirectory() {
    ::close(fd_);
    // rm works down the tree from descriptors, as no path can.
    const std::string command = "rm -rf '" + top_ + "'";
    if (std::system(command.c_str()) != 0) {
    }
  }
  // The deepest directory, opened.
  int fd() const { return fd_; }

 private:
  std::string top_;
  int fd_ = -1;
};

// From a working directory deeper than any full path may be (PATH_MAX), a relative path works
// but has no full form: where its temporary file goes and what the rename replaces cannot be
// told, so it is refused before the run, saying why, and nothing is written anywhere else.
TEST(Environment, APathWithNoFullFormIsRefusedBeforeTheRun) {
  TempDir dir;
  const DeepDirectory deep(dir, 26);  // 26 levels of 201 bytes: more than 4096
  const int existing = ::openat(deep.fd(), "exist.wav", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(::write(existing, "mine", 4), 0);
  ::close(existing);
  // A build that lost the directory part would write at the root of the file system.
  const std::string frames = "latchwork-deep-test-" + dir.path().filename().string();
  const std::vector<std::vector<std::string>> cases = {
      {"--wav", "exist.wav"}, {"--frame-log", "new.jsonl"}, {"--frames", frames}};
  for (const auto& outputs : cases) {
    SCOPED_TRACE(outputs[0]);
    std::vector<std::string> args = {"--headless", "--no-sound-card", "--key-at", "100"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    JobStart start;
    start.working_directory = deep.fd();
    Job job(args, start);
    const Ended end = job.Wait();
    EXPECT_EQ(end.exit_code, 1) << end.standard_error;
    EXPECT_EQ(host_test::LatchworkLines(end.standard_error), 1) << end.standard_error;
    EXPECT_NE(end.standard_error.find("its full path cannot be found"), std::string::npos)
        << end.standard_error;
    EXPECT_TRUE(end.standard_output.empty()) << "refused before the run";
    EXPECT_FALSE(std::filesystem::exists("/" + frames));
    std::filesystem::remove_all("/" + frames);
  }
  // Only the file that was there, as it was.
  struct stat st {};
  EXPECT_EQ(::fstatat(deep.fd(), "exist.wav", &st, 0), 0);
  EXPECT_EQ(st.st_size, 4);
  for (const char* made : {"new.jsonl", "frames"}) {
    EXPECT_NE(::fstatat(deep.fd(), made, &st, AT_SYMLINK_NOFOLLOW), 0) << made;
  }
}

}  // namespace
