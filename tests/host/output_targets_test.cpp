// What an output path names is respected: a file (or a link to one) is replaced whole, keeping
// its rights; a pipe, a socket or a character device is written to as it is and never replaced;
// what is neither, or is named twice, is refused before the run.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <cstring>
#include <future>

#include "job.h"
#include "private_mount.h"

namespace {

using host_test::Ended;
using host_test::Job;
using host_test::Listing;
using host_test::TempDir;

// 20 frames make 20 lines of frame log.
const std::vector<std::string> kShortRun = {"--headless", "--stop-after-frames", "20"};

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Everything a writer sends until it closes its end, or what came within half a minute: a build
// that never writes (or never connects) fails the test rather than hanging it.
std::string ReadAll(int fd) {
  std::string text;
  char chunk[65536];
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool connected = false;
  while (fd >= 0 && std::chrono::steady_clock::now() < give_up) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
      connected = true;
    } else if (n == 0 && (connected || (watched.revents & POLLHUP) != 0)) {
      break;
    }
  }
  if (fd >= 0) ::close(fd);
  return text;
}

mode_t TypeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

mode_t RightsOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Devices of the test's own, on a tmpfs in a mount namespace of its own: a run that replaced one
// would replace nothing of the machine's.
class PrivateDevices {
 public:
  explicit PrivateDevices(const std::string& dir) : tmpfs_(dir, "mode=0755") {
    made_ = tmpfs_.mounted() &&
            ::mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
            ::mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
            ::mknod((dir + "/disk").c_str(), S_IFBLK | 0660, makedev(7, 0)) == 0;
  }
  bool made() const { return made_; }

 private:
  host_test::PrivateTmpfs tmpfs_;
  bool made_ = false;
};

// A reader on the far side of a stream, collecting all that comes.
using Reader = std::future<std::string>;

Reader ReadFifo(const std::string& path) {
  ::mkfifo(path.c_str(), 0644);
  // Opened without waiting for the writer, which a build that replaced the pipe would never be.
  return std::async(std::launch::async,
                    [path] { return ReadAll(::open(path.c_str(), O_RDONLY | O_NONBLOCK)); });
}

Reader ReadSocket(const std::string& path) {
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::listen(listener, 1);
  return std::async(std::launch::async, [listener] {
    pollfd watched{listener, POLLIN, 0};
    const int connection =
        ::poll(&watched, 1, 30000) > 0 ? ::accept(listener, nullptr, nullptr) : -1;
    ::close(listener);
    return ReadAll(connection);
  });
}

TEST(OutputTargets, StreamsAreWrittenToAsTheyAreAndNeverReplaced) {
  TempDir dir;
  const std::string dev = dir / "dev";
  const PrivateDevices devices(dev);
  struct Case {
    std::string what;
    std::string option;
    std::string path;
    std::function<Reader()> reader;  // none: a device
    bool needs_devices;
    int exit_code;
    std::string said;
    mode_t type_after;
  };
  const Case cases[] = {
      {"a named pipe", "--frame-log", dir / "pipe", [&] { return ReadFifo(dir / "pipe"); }, false,
       0, "", S_IFIFO},
      {"a socket", "--frame-log", dir / "socket", [&] { return ReadSocket(dir / "socket"); }, false,
       0, "", S_IFSOCK},
      {"a null device", "--wav", dev + "/null", nullptr, true, 0, "", S_IFCHR},
      {"a full device", "--wav", dev + "/full", nullptr, true, 1,
       "cannot write \"" + dev + "/full\": No space left on device", S_IFCHR},
      {"a block device", "--wav", dev + "/disk", nullptr, true, 1,
       "cannot write \"" + dev + "/disk\"", S_IFBLK},
  };
  std::set<std::string> made = {"dev"};  // what the test put in `dir`, and all it may hold
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_devices && !devices.made()) continue;
    Reader reader = c.reader ? c.reader() : Reader{};
    if (!c.needs_devices) made.insert(std::filesystem::path(c.path).filename().string());
    std::vector<std::string> args = kShortRun;
    args.insert(args.end(), {c.option, c.path});
    Job job(args);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, c.exit_code, c.said, dir.path(), made);
    EXPECT_EQ(TypeOf(c.path), c.type_after);
    if (reader.valid()) {
      EXPECT_EQ(Lines(reader.get()), 20);
    }
    if (c.needs_devices) {
      EXPECT_EQ(Listing(dev), (std::set<std::string>{"disk", "full", "null"}));
    }
  }
  if (!devices.made()) GTEST_SKIP() << "no mount namespace of our own (not root?): devices untried";
}

// The sound through a pipe as a player would take it: a WAV header that says "until the end",
// and then every sample.
TEST(OutputTargets, StandardOutputTakesTheSoundAsAStreamAndTheIntrosTextStaysOutOfIt) {
  // /dev/stdout as it is made, in a place of the test's own: a build that replaced it would not
  // replace the machine's.
  TempDir dir;
  std::filesystem::create_symlink("/proc/self/fd/1", dir / "stdout");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Reader reader = std::async(std::launch::async, [fd = fds[0]] { return ReadAll(fd); });
  Job job({"--headless", "--no-sound-card", "--key-at", "100", "--wav", dir / "stdout"}, {},
          fds[1]);
  ::close(fds[1]);
  const Ended end = job.Wait();
  const std::string wav = reader.get();
  EXPECT_EQ(end.exit_code, 0) << end.standard_error;
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(40, 4), std::string(4, '\xff')) << "the length is not known ahead";
  EXPECT_EQ((wav.size() - 44) % 4, 0u) << "whole stereo frames, and no text among them";
  EXPECT_EQ(wav.find("\r\n"), std::string::npos) << "the end screen stays out of the sound";
  EXPECT_EQ(TypeOf(dir / "stdout"), S_IFLNK);
}

TEST(OutputTargets, FilesAreReplacedWholeThroughTheirLinksKeepingTheirRights) {
  struct Case {
    std::string what;
    std::function<std::string(const TempDir&)> prepare;  // the path given; makes what is there
    int exit_code;
    std::string said;
    std::set<std::string> listing;
    std::string written;  // the file that holds the log afterwards
    mode_t rights;
  };
  const Case cases[] = {
      {"a file of the user's with narrow rights",
       [](const TempDir& d) {
         host_test::WriteFile(d / "log", "old");
         ::chmod((d / "log").c_str(), 0640);
         return d / "log";
       },
       0,
       "",
       {"log"},
       "log",
       0640},
      {"a symbolic link to a file",
       [](const TempDir& d) {
         host_test::WriteFile(d / "real", "old");
         ::chmod((d / "real").c_str(), 0600);
         std::filesystem::create_symlink("real", d / "link");
         return d / "link";
       },
       0,
       "",
       {"link", "real"},
       "real",
       0600},
      {"a symbolic link to nothing yet",
       [](const TempDir& d) {
         std::filesystem::create_directory(d / "sub");
         std::filesystem::create_symlink("sub/made", d / "link");
         return d / "link";
       },
       0,
       "",
       {"link", "sub"},
       "sub/made",
       0644},
      {"a directory",
       [](const TempDir& d) {
         std::filesystem::create_directory(d / "sub");
         return d / "sub";
       },
       1,
       "Is a directory",
       {"sub"},
       "",
       0},
      {"a file in a directory that is not there",
       [](const TempDir& d) { return d / "no/log"; },
       1,
       "No such file or directory",
       {},
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ::umask(022);
    std::vector<std::string> args = kShortRun;
    args.insert(args.end(), {"--frame-log", c.prepare(dir)});
    Job job(args);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, c.exit_code, c.said, dir.path(), c.listing);
    if (c.exit_code != 0) continue;
    EXPECT_EQ(Lines(host_test::ReadFile(dir / c.written)), 20);
    EXPECT_EQ(TypeOf(dir / c.written), S_IFREG);
    EXPECT_EQ(RightsOf(dir / c.written), c.rights);
    if (c.listing.count("link")) {
      EXPECT_EQ(TypeOf(dir / "link"), S_IFLNK) << "the link stays";
    }
  }
}

TEST(OutputTargets, TwoOutputsNamingOneFileAreRefusedBeforeTheRun) {
  TempDir dir;
  host_test::WriteFile(dir / "real", "mine");
  std::filesystem::create_symlink("real", dir / "link");
  std::filesystem::create_hard_link(dir / "real", dir / "other");
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {"one path", {"--frame-log", dir / "same", "--wav", dir / "same"}, "--frame-log"},
      {"two spellings", {"--io-trace", dir / "same", "--wav", dir / "./same"}, "--io-trace"},
      {"a link and its file", {"--frame-log", dir / "link", "--wav", dir / "real"}, "--wav"},
      {"two names of one file",
       {"--frame-log", dir / "other", "--io-trace", dir / "real"},
       "--io-trace"},
      {"two screenshots",
       {"--screenshot", "1:" + (dir / "a.png"), "--screenshot", "2:" + (dir / "a.png")},
       "--screenshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.args);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 2, "name the same file", dir.path(), {"link", "other", "real"});
    EXPECT_NE(end.standard_error.find(c.said), std::string::npos) << end.standard_error;
    EXPECT_EQ(host_test::ReadFile(dir / "real"), "mine");
  }
}

// A path that names one of latchwork's own descriptors is that descriptor, as the shell opened
// it: `--wav /dev/stdout >> log` appends the sound to the log, whatever the log is, and replaces
// nothing.
TEST(OutputTargets, APathNamingOneOfOurDescriptorsIsWrittenThroughIt) {
  TempDir dir;
  // Links of the test's own to the names a user types: a build that replaced what a link names
  // replaces the log, never the machine's /dev/stdout.
  for (const auto& [link, to] : std::initializer_list<std::pair<const char*, const char*>>{
           {"proc-self-fd-1", "/proc/self/fd/1"},
           {"dev-fd-1", "/dev/fd/1"},
           {"dev-stdout", "/dev/stdout"},
           {"dev-stdin", "/dev/stdin"},
           {"dev-fd-9", "/dev/fd/9"}}) {
    std::filesystem::create_symlink(to, dir / link);
  }
  struct Case {
    std::string link;
    int exit_code;
    std::string said;
  };
  const Case cases[] = {
      {"proc-self-fd-1", 0, ""},
      {"dev-fd-1", 0, ""},
      {"dev-stdout", 0, ""},
      // Standard input is open for reading only, and nothing is open as 9.
      {"dev-stdin", 1, "Bad file descriptor"},
      {"dev-fd-9", 1, "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string log = dir / "log.txt";
    host_test::WriteFile(log, "precious\n");
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    struct stat before {};
    ::stat(log.c_str(), &before);
    Job job({"--headless", "--stop-after-frames", "20", "--wav", dir / c.link}, {}, appending);
    ::close(appending);
    const Ended end = job.Wait();
    EXPECT_EQ(end.exit_code, c.exit_code) << end.standard_error;
    EXPECT_NE(end.standard_error.find(c.said), std::string::npos) << end.standard_error;
    const std::string held = host_test::ReadFile(log);
    struct stat after {};
    ::stat(log.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the log is the one the shell opened";
    EXPECT_EQ(held.substr(0, 9), "precious\n");
    if (c.exit_code == 0) {
      EXPECT_EQ(held.substr(9, 4), "RIFF");
      EXPECT_EQ((held.size() - 9 - 44) % 4, 0u) << "whole stereo frames, and no text among them";
    } else {
      EXPECT_EQ(held, "precious\n");
    }
    EXPECT_EQ(Listing(dir.path()),
              (std::set<std::string>{"dev-fd-1", "dev-fd-9", "dev-stdin", "dev-stdout", "log.txt",
                                     "proc-self-fd-1"}));
  }
}

// Two outputs may share a character device, which takes whatever each writes.
TEST(OutputTargets, OutputsMayShareACharacterDevice) {
  TempDir dir;
  const std::string dev = dir / "dev";
  const PrivateDevices devices(dev);
  if (!devices.made()) GTEST_SKIP() << "no mount namespace of our own (not root?)";
  Job job({"--headless", "--stop-after-frames", "20", "--wav", dev + "/null", "--frame-log",
           dev + "/null", "--io-trace", dev + "/null"});
  const Ended end = job.Wait();
  host_test::ExpectEnd(job, end, 0, "", dir.path(), {"dev"});
  EXPECT_EQ(TypeOf(dev + "/null"), S_IFCHR);
}

// An output may not be the program that is running: a copy of it here, named through a link, a
// second name, or its own.
TEST(OutputTargets, TheRunningProgramIsNeverAnOutput) {
  const std::vector<std::vector<std::string>> cases = {
      {"--headless", "--stop-after-frames", "5", "--wav", "link"},
      {"--headless", "--stop-after-frames", "5", "--frame-log", "second-name"},
      {"--headless", "--stop-after-frames", "5", "--io-trace", "latchwork"},
      {"--export-module", "link"},
  };
  const std::string original = host_test::ReadFile(LATCHWORK_BINARY);
  for (std::vector<std::string> args : cases) {
    SCOPED_TRACE(args.back());
    TempDir dir;
    const std::string program = dir / "latchwork";
    std::filesystem::copy_file(LATCHWORK_BINARY, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::filesystem::create_symlink("latchwork", dir / "link");
    std::filesystem::create_hard_link(program, dir / "second-name");
    args.back() = dir / args.back();
    host_test::JobStart start;
    start.program = program;
    Job job(args, start);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 1, "it is this program itself", dir.path(),
                         {"latchwork", "link", "second-name"});
    EXPECT_TRUE(host_test::ReadFile(program) == original) << "the program was replaced";
  }
}

// A name up to the longest the file system takes (255 bytes) is an output like any other: its
// temporary name is cut to fit.
TEST(OutputTargets, TheLongestNamesAreWrittenAndLongerOnesRefused) {
  for (const std::size_t length : {248u, 250u, 255u, 256u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string name = std::string(length - 6, 'n') + ".jsonl";
    Job job({"--headless", "--stop-after-frames", "20", "--frame-log", dir / name});
    const Ended end = job.Wait();
    if (length <= 255) {
      host_test::ExpectEnd(job, end, 0, "", dir.path(), {name});
      EXPECT_EQ(Lines(host_test::ReadFile(dir / name)), 20);
    } else {
      host_test::ExpectEnd(job, end, 1, "File name too long", dir.path(), {});
    }
  }
}

// Every file a run will write is checked against every other before the run: a beam view's
// range writes a page for each of its frames, and those pages are files like the others.
TEST(OutputTargets, OutputsThatWouldWriteOneAnothersFilesAreRefusedBeforeTheRun) {
  TempDir dir;
  std::filesystem::create_directory(dir / "bv");
  host_test::WriteFile(dir / "elsewhere.wav", "mine");
  // A page there already, a link to a file elsewhere: writing the page writes that file.
  std::filesystem::create_symlink("../elsewhere.wav", dir / "bv/frame-000007.html");
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string said;
  };
  const std::string range = "5-7:" + (dir / "bv");
  const Case cases[] = {
      {"a WAV among a range's pages",
       {"--beam-view", range, "--wav", dir / "bv/frame-000006.html"},
       "--wav"},
      {"a screenshot among them",
       {"--beam-view", range, "--screenshot", "6:" + (dir / "bv/frame-000005.html")},
       "--screenshot"},
      {"a single page among them",
       {"--beam-view", range, "--beam-view", "6:" + (dir / "bv/frame-000006.html")},
       "--beam-view"},
      {"two ranges over one frame",
       {"--beam-view", range, "--beam-view", "7-9:" + (dir / "bv")},
       "the same pages"},
      {"a page that links to another output",
       {"--beam-view", range, "--wav", dir / "elsewhere.wav"},
       "name the same file"},
      {"a file where a range's directory is to be made",
       {"--beam-view", "5-6:" + (dir / "new/pages"), "--wav", dir / "new"},
       "--wav"},
      {"a file where the frames' directory is to be made",
       {"--frames", dir / "new/frames", "--frame-log", dir / "new"},
       "--frame-log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--stop-after-frames", "10"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Job job(args);
    const Ended end = job.Wait();
    host_test::ExpectEnd(job, end, 2, c.said, dir.path(), {"bv", "elsewhere.wav"});
    EXPECT_EQ(Listing(dir / "bv"), std::set<std::string>{"frame-000007.html"});
    EXPECT_EQ(host_test::ReadFile(dir / "elsewhere.wav"), "mine");
  }
}

}  // namespace
