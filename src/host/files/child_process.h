// A helper program run as a watched child: in a session of its own (so that a Ctrl+C at the
// terminal reaches only us, and we decide what happens to it), with the last of what it says on
// standard error kept for the message about it, and ended and reaped whatever way the run ends,
// together with everything it started.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/files/message_tail.h"

namespace host {

// The full path of a program on PATH, or empty. Without PATH, the system's default path is
// searched, as execvp does.
std::string FindOnPath(const std::string& program);

class ChildProcess {
 public:
  // A descriptor of ours that the child gets under another number.
  struct Descriptor {
    int ours;
    int theirs;
  };

  // Null with one line in `error` when the program cannot be started. From the first start on,
  // this process is the subreaper of what its children leave behind.
  static std::unique_ptr<ChildProcess> Start(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             std::span<const Descriptor> descriptors,
                                             std::string& error);
  // Ends the child and what it started, and reaps it, unless it has been reaped already.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the child to end, looking at `give_up` between short polls: the wait status, or
  // nothing when given up. Whatever the child started and left running is ended.
  std::optional<int> Wait(const std::function<bool()>& give_up);
  // Whether the child has ended, without reaping it: for a watch on another thread while this
  // one is busy elsewhere (never during Wait or Kill).
  bool HasEnded() const;
  // Ends the child and everything it started at once, and reaps it.
  void Kill();

  // The last few kilobytes of what it wrote on standard error, and the last line of them.
  std::string Messages() const;
  std::string LastLine() const;
  pid_t pid() const { return pid_; }

 private:
  ChildProcess(pid_t pid, std::unique_ptr<MessageTail> messages)
      : pid_(pid), messages_(std::move(messages)) {}
  void EndFamily();
  int Reap();

  pid_t pid_;
  std::unique_ptr<MessageTail> messages_;
  std::atomic<bool> reaped_{false};
};

// "exited with status 1", "was killed by signal 9 (SIGKILL)".
std::string DescribeEnd(int wait_status);

}  // namespace host
