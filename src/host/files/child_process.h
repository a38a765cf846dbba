// A helper program run as a watched child: in a process group of its own (so that a Ctrl+C at
// the terminal reaches only us, and we decide what happens to it), with what it says on standard
// error kept for the message about it, and ended and reaped whatever way the run ends.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// The full path of a program on PATH, or empty.
std::string FindOnPath(const std::string& program);

class ChildProcess {
 public:
  // A descriptor of ours that the child gets under another number.
  struct Descriptor {
    int ours;
    int theirs;
  };

  // Null with one line in `error` when the program cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             std::span<const Descriptor> descriptors,
                                             std::string& error);
  // Kills the child's whole group and reaps the child, unless it has been reaped already.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the child to end, looking at `give_up` between short polls: the wait status, or
  // nothing when given up. Whatever the child left running in its group is killed.
  std::optional<int> Wait(const std::function<bool()>& give_up);
  // Ends the child and its group at once.
  void Kill();

  // Everything it wrote on standard error, and the last line of it.
  std::string Messages() const;
  std::string LastLine() const;
  pid_t pid() const { return pid_; }

 private:
  ChildProcess(pid_t pid, int messages_fd) : pid_(pid), messages_fd_(messages_fd) {}
  int Reap();

  pid_t pid_;
  int messages_fd_;
  bool reaped_ = false;
};

// "exited with status 1", "was killed by signal 9 (SIGKILL)".
std::string DescribeEnd(int wait_status);

}  // namespace host
