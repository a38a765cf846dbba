#include "host/files/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "host/files/descriptor_error.h"
#include "host/files/process_table.h"
#include "host/files/signal_watch.h"

extern char** environ;

namespace host {

namespace {

constexpr auto kExitPoll = std::chrono::milliseconds(5);
constexpr auto kFamilyPoll = std::chrono::milliseconds(1);
// A process killed with SIGKILL is gone within moments, unless the kernel holds it in an
// uninterruptible wait (a dead network file system); then it is left, rather than hang the run.
constexpr auto kFamilyEndGuard = std::chrono::seconds(5);

// The search path when there is no PATH: the system's own, as execvp takes it.
std::string SearchPath() {
  if (const char* path = std::getenv("PATH")) return path;
  const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  path.resize(size - 1);
  return path;
}

// The children this process started and has not yet reaped: every other child it has in a
// session of another was left to it by one of them.
std::mutex started_mutex;
std::set<pid_t> started_children;

bool StartedHere(pid_t pid) {
  std::lock_guard lock(started_mutex);
  return started_children.count(pid) != 0;
}

// A copy above `highest` of a descriptor at or below it, so that moving the child's descriptors
// into place never overwrites one that is still to be moved (a stream opened as 3, our own
// standard output).
int OutOfTheWay(int fd, int highest, std::vector<int>& copies) {
  if (fd > highest) return fd;
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, highest + 1);
  if (copy >= 0) copies.push_back(copy);
  // No number above `highest` is allowed at all: the limit on open files is that low.
  if (copy < 0 && errno == EINVAL) errno = EMFILE;
  return copy;
}

void CloseAll(const std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
}

}  // namespace

std::string FindOnPath(const std::string& program) {
  const std::string dirs = SearchPath();
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    // An empty entry is the working directory.
    const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
    const std::string candidate = dir + "/" + program;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  std::span<const Descriptor> descriptors,
                                                  std::string& error) {
  auto messages = MessageTail::Open(error);
  if (!messages) {
    error = "cannot start " + program + ": " + error;
    return nullptr;
  }
  int highest = STDERR_FILENO;
  for (const Descriptor& d : descriptors) highest = std::max(highest, d.theirs);
  std::vector<int> copies;
  const int messages_fd = OutOfTheWay(messages->child_end(), highest, copies);
  std::vector<Descriptor> moves;
  for (const Descriptor& d : descriptors) {
    moves.push_back({OutOfTheWay(d.ours, highest, copies), d.theirs});
  }
  if (messages_fd < 0 ||
      std::any_of(moves.begin(), moves.end(), [](const Descriptor& d) { return d.ours < 0; })) {
    error = "cannot start " + program + ": " + WhyNoDescriptor(errno);
    CloseAll(copies);
    return nullptr;
  }
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messages_fd, STDERR_FILENO);
  for (const Descriptor& d : moves) posix_spawn_file_actions_adddup2(&actions, d.ours, d.theirs);
  // Nothing else of ours: a descriptor we were given open (a pipe of the shell's) would keep
  // its reader waiting for as long as the child lives.
  posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);
  // Its own session, the default dispositions (we ignore SIGPIPE) and no signal held off.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  for (int s : kStopSignals) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);

  // A process the child starts that leaves its session, and then loses its parent, comes to us
  // rather than to init, and can be ended with the rest.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t pid = 0;
  int spawned = 0;
  {
    std::lock_guard lock(started_mutex);
    spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (spawned == 0) started_children.insert(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseAll(copies);
  messages->CloseChildEnd();
  if (spawned != 0) {
    error = "cannot start " + program + ": " + WhyNoDescriptor(spawned);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, std::move(messages)));
}

ChildProcess::~ChildProcess() {
  Kill();
}

void ChildProcess::Kill() {
  if (!reaped_) {
    EndFamily();
    Reap();
  }
  messages_->Finish();
}

bool ChildProcess::HasEnded() const {
  if (reaped_) return true;
  // Looked at without reaping: while the child is a zombie its process id (which numbers its
  // group and its session) cannot be handed to anyone else.
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

// Everything the child started goes with it: its process group, the rest of its session, and
// what was left to us as the subreaper when a parent in the family died (a child of ours in a
// session of its own that we did not start). Killing a parent hands its children to us, so the
// family is looked at again until none of it is left, its zombies reaped.
void ChildProcess::EndFamily() {
  const pid_t self = ::getpid();
  const pid_t own_session = ::getsid(0);
  const auto give_up = std::chrono::steady_clock::now() + kFamilyEndGuard;
  for (;;) {
    ::kill(-pid_, SIGKILL);
    bool left = false;
    for (const ProcessEntry& p : ListProcesses()) {
      if (p.pid == pid_) {
        left |= p.state != 'Z';
        continue;
      }
      const bool adopted = p.parent == self && p.session != own_session && !StartedHere(p.pid);
      if (p.group != pid_ && p.session != pid_ && !adopted) continue;
      left = true;
      if (p.state != 'Z') {
        ::kill(p.pid, SIGKILL);
      } else if (p.parent == self) {
        ::waitpid(p.pid, nullptr, WNOHANG);
      }
    }
    if (!left || std::chrono::steady_clock::now() > give_up) return;
    std::this_thread::sleep_for(kFamilyPoll);
  }
}

int ChildProcess::Reap() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(started_mutex);
    started_children.erase(pid_);
  }
  reaped_ = true;
  return status;
}

std::optional<int> ChildProcess::Wait(const std::function<bool()>& give_up) {
  if (reaped_) return std::nullopt;
  for (;;) {
    if (HasEnded()) {
      EndFamily();
      const int status = Reap();
      // Everyone who could write to it is gone: what they said is all in the pipe.
      messages_->Finish();
      return status;
    }
    if (give_up()) return std::nullopt;
    std::this_thread::sleep_for(kExitPoll);
  }
}

std::string ChildProcess::Messages() const {
  return messages_->Text();
}

std::string ChildProcess::LastLine() const {
  std::string text = Messages();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  const auto end = text.find_last_of("\r\n");
  return end == std::string::npos ? text : text.substr(end + 1);
}

std::string DescribeEnd(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    return "was killed by signal " + std::to_string(WTERMSIG(wait_status)) + " (" +
           SignalName(WTERMSIG(wait_status)) + ")";
  }
  return "exited with status " + std::to_string(WEXITSTATUS(wait_status));
}

}  // namespace host
