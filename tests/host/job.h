// Runs of the built latchwork as a job of their own, the way a shell starts one: in a process
// group of its own, so that a test can signal it (or its whole group, as Ctrl+C does) at a moment
// it chooses, and afterwards see that no process of the run is left.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_test_support.h"

extern char** environ;

namespace host_test {

using namespace std::chrono_literals;

// Every name in a directory, hidden ones too.
inline std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The lines latchwork itself wrote on standard error.
inline int LatchworkLines(const std::string& standard_error) {
  int lines = 0;
  for (std::size_t at = 0; at < standard_error.size();) {
    if (standard_error.compare(at, 10, "latchwork:") == 0) ++lines;
    const auto end = standard_error.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// Whether no process is left in `group`. Orphans of the run are reparented to this process (see
// Job), which reaps them here; a process that is still alive after `limit` has outlived the run.
inline bool GroupIsGone(pid_t group, std::chrono::milliseconds limit = kHangGuard) {
  return WaitUntil(
      [group] {
        while (::waitpid(-group, nullptr, WNOHANG) > 0) {
        }
        return ::kill(-group, 0) != 0 && errno == ESRCH;
      },
      limit);
}

// The file `name` that a run writes into `dir`: under its own name once published, under its
// hidden temporary one before; empty while there is neither.
inline std::string OutputBeingWritten(const std::string& dir, const std::string& name) {
  for (const std::string& entry : Listing(dir)) {
    if (entry == name || entry.starts_with("." + name + ".")) return dir + "/" + entry;
  }
  return {};
}

// How many bytes of the file `name` a run has written into `dir` so far (see above).
inline std::uintmax_t BytesWritten(const std::string& dir, const std::string& name) {
  std::error_code ignored;
  const std::string path = OutputBeingWritten(dir, name);
  return path.empty() ? 0 : std::filesystem::file_size(path, ignored);
}

struct Ended {
  int exit_code = -1;  // -1 when a signal killed it
  int killed_by = 0;
  std::string standard_output;
  std::string standard_error;
};

// How a job is started, besides its arguments.
struct JobStart {
  // NAME=value entries laid over the test's own.
  std::vector<std::string> environment;
  // Standard output: this descriptor of the test's if given, else a file of the job's own.
  int standard_output = -1;
  // Shell commands that the job's own process runs before it becomes latchwork, as a user's
  // shell would (`ulimit -f 500`, `trap '' HUP`, `exec >&-`, `cd DIR`).
  std::string shell;
  std::string program = LATCHWORK_BINARY;
  // A directory, as a descriptor of the test's, to start the job in (one that no path reaches).
  int working_directory = -1;
};

class Job {
 public:
  explicit Job(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {}, int standard_output = -1)
      : Job(arguments, JobStart{environment, standard_output, {}, LATCHWORK_BINARY, -1}) {}
  Job(const std::vector<std::string>& arguments, const JobStart& start) {
    const std::vector<std::string>& environment = start.environment;
    const int standard_output = start.standard_output;
    // Whatever the run leaves behind comes to us, not to init, so that it can be seen.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const auto name = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (const std::string& over : environment) replaced |= over.starts_with(name);
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<std::string> args = {start.program};
    if (!start.shell.empty()) {
      args = {"/bin/sh", "-c", start.shell + "\nexec \"$0\" \"$@\"", start.program};
    }
    args.insert(args.end(), arguments.begin(), arguments.end());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (standard_output >= 0) {
      posix_spawn_file_actions_adddup2(&actions, standard_output, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (streams_ / "out").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (streams_ / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (start.working_directory >= 0) {
      posix_spawn_file_actions_addfchdir_np(&actions, start.working_directory);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&pid_, args[0].c_str(), &actions, &attributes, Pointers(args).data(),
                    Pointers(env).data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~Job() {
    if (pid_ > 0 && !ended_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Also its process group; -1 when it could not be started, which then counts as ended.
  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  void Signal(int signal_number) const {
    if (started()) ::kill(pid_, signal_number);
  }
  // To the whole group, as the terminal does on Ctrl+C.
  void SignalGroup(int signal_number) const {
    if (started()) ::kill(-pid_, signal_number);
  }

  bool HasEnded() {
    if (!started()) return true;
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  // What the job has written on standard error so far (for a test that gives up on it).
  std::string StandardErrorSoFar() const { return ReadFile(streams_ / "err"); }
  // Waits up to `limit`; a job still running then is killed (and reported as such).
  Ended Wait(std::chrono::milliseconds limit = kHangGuard) {
    Ended e;
    if (!started()) return e;
    if (!WaitUntil([this] { return HasEnded(); }, limit)) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    if (WIFEXITED(status_)) e.exit_code = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) e.killed_by = WTERMSIG(status_);
    e.standard_output = ReadFile(streams_ / "out");
    e.standard_error = ReadFile(streams_ / "err");
    return e;
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  TempDir streams_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// A stand-in for ffmpeg on PATH: a shell script that notes its process id and its process group
// and then does what `body` says with the frames on fd 3 and the sound on fd 4 (its arguments
// are ffmpeg's).
class FakeEncoder {
 public:
  explicit FakeEncoder(const std::string& body) {
    const std::string script = "#!/bin/sh\necho $$ $(cut -d' ' -f5 /proc/$$/stat) > '" +
                               (dir_ / "pid.tmp") + "'\nmv '" + (dir_ / "pid.tmp") + "' '" +
                               (dir_ / "pid") + "'\n" + body + "\n";
    std::FILE* f = std::fopen((dir_ / "ffmpeg").c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    std::filesystem::permissions(dir_ / "ffmpeg", std::filesystem::perms::owner_all);
  }
  // PATH with the stand-in first.
  std::string path_entry() const {
    return "PATH=" + dir_.path().string() + ":" + std::getenv("PATH");
  }
  bool started() const { return std::filesystem::exists(dir_ / "pid"); }
  // Whether the pipe it reads as `fd` (3 the frames, 4 the sound) is full, so that whoever writes
  // into it waits: looked at through a reader of the test's own on the same pipe. A writer of
  // frames larger than a page may wait with a page of the pipe's room still unfilled.
  bool InputFull(int fd) const {
    const int pipe =
        ::open(("/proc/" + std::to_string(pid()) + "/fd/" + std::to_string(fd)).c_str(),
               O_RDONLY | O_NONBLOCK);
    if (pipe < 0) return false;
    int unread = 0;
    const int size = ::fcntl(pipe, F_GETPIPE_SZ);
    constexpr int kPage = 4096;
    const bool full =
        ::ioctl(pipe, FIONREAD, &unread) == 0 && size > 0 && unread > size - 2 * kPage;
    ::close(pipe);
    return full;
  }
  pid_t pid() const { return Noted(0); }
  pid_t group() const { return Noted(1); }
  // A file the script may make, to tell the test how far it got; Quote gives the script's way
  // to name it (the script runs in its own directory's terms).
  std::string marker(const std::string& name) const { return dir_ / name; }
  static std::string Quote(const std::string& name) { return "\"$(dirname \"$0\")/" + name + "\""; }

 private:
  pid_t Noted(int field) const {
    std::istringstream noted(ReadFile(dir_ / "pid"));
    pid_t value[2] = {-1, -1};
    noted >> value[0] >> value[1];
    return value[field];
  }

  TempDir dir_;
};

// What every run must leave behind: its documented exit code, one line of its own on standard
// error when it did not succeed (none or one when it did) that says `said`, nothing in `dir` but
// the names in `kept` (no output under its name unless the run succeeded, no hidden temporary
// file), and no process of its group.
inline void ExpectEnd(const Job& job, const Ended& e, int exit_code, const std::string& said,
                      const std::string& dir, const std::set<std::string>& kept) {
  ASSERT_TRUE(job.started()) << "latchwork could not be started";
  EXPECT_EQ(e.exit_code, exit_code) << e.standard_error;
  const int lines = LatchworkLines(e.standard_error);
  if (exit_code != 0) {
    EXPECT_EQ(lines, 1) << e.standard_error;
  } else {
    EXPECT_LE(lines, 1) << e.standard_error;
  }
  EXPECT_NE(e.standard_error.find(said), std::string::npos) << e.standard_error;
  EXPECT_EQ(Listing(dir), kept);
  EXPECT_TRUE(GroupIsGone(job.pid())) << "a process of the run outlived it";
}

}  // namespace host_test
