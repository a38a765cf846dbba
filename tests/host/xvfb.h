// An X server of the test's own for as long as it lives, on a display number of its own, set as
// DISPLAY.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace host_test {

class Xvfb {
 public:
  // Servers that pick the lowest free number themselves meet: one that is ending gives its
  // number up before it has removed its socket, so the next one to take the number loses its
  // socket to it, and its clients find no server there. So each test process counts through
  // numbers of its own, from one its process id picks; a number another server holds makes
  // that one exit at once, and the next is tried.
  // The server runs with -noreset: by default it starts itself afresh whenever its last client
  // leaves (a test's every look with xdotool is a client that comes and goes), and drops a client
  // that connects while it does, which a run then reports as no X server there.
  Xvfb() {
    static std::atomic<int> started{0};
    const int base = 1000 + static_cast<int>(::getpid() % 6000) * 10;
    for (int tries = 0; tries < 10 && pid_ <= 0; ++tries) Start(base + started++ % 10);
  }
  ~Xvfb() { Kill(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

 private:
  void Start(int number) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string display = ":" + std::to_string(number);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> arguments = {"Xvfb", display,      "-displayfd", fd,    "-screen",
                                          "0",    "800x600x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The server writes its display number and a line end once it takes connections, and
    // gives up should the line end find no reader; on a number already held it exits first.
    std::string written;
    for (char c = 0; pid_ > 0 && c != '\n' && ::read(fds[0], &c, 1) == 1;) written += c;
    ::close(fds[0]);
    if (!written.ends_with('\n')) {
      Kill();
      return;
    }
    display_ = display;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }

 public:
  bool running() const { return pid_ > 0; }
  const std::string& display() const { return display_; }

  // Ends the server; its clients lose their connections. (It clears its socket and lock file
  // on the way out, for the next server to take the number.)
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace host_test
