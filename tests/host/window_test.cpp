#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/session.h"
#include "host/video_export.h"
#include "pc/bios.h"

extern char** environ;

namespace {

// An X server of our own for the length of a test.
class Xvfb {
 public:
  Xvfb() {
    display_ = 90 + ::getpid() % 100;
    const std::string name = ":" + std::to_string(display_);
    char* argv[] = {const_cast<char*>("Xvfb"),       const_cast<char*>(name.c_str()),
                    const_cast<char*>("-screen"),    const_cast<char*>("0"),
                    const_cast<char*>("800x600x24"), const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),        nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display_);
    for (int i = 0; i < 100 && pid_ > 0 && ::access(socket.c_str(), F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::setenv("DISPLAY", name.c_str(), 1);
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0; }

 private:
  int display_ = 0;
  pid_t pid_ = 0;
};

// Polls the keyboard buffer as the scroller does, and reports the first key it finds on standard
// output: the character, then the scan code. Gives up after ten seconds of machine time.
class FirstKey : public pc::Program {
 public:
  void Build(pc::ProgramImage&) override {}
  void Main(pc::Runtime& runtime) override {
    pc::Machine& m = runtime.machine();
    while (!m.bios().KeyWaiting()) {
      if (m.clock().now() > 10 * pc::kNanosPerSecond) runtime.Halt(1);
      m.In8(0x3DA);
    }
    const std::uint32_t head = 0x400 + m.memory().Read8(pc::Bios::kKeyboardHead);
    char text[16];
    std::snprintf(text, sizeof text, "%02x %02x", m.memory().Read8(head),
                  m.memory().Read8(head + 1));
    runtime.WriteLine(text);
  }
};

TEST(Window, AKeyPressedInTheWindowArrivesInTheBiosKeyboardBuffer) {
  if (host::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::string out;
  host::SessionHooks hooks;
  hooks.standard_output = [&](std::span<const std::uint8_t> b) { out.append(b.begin(), b.end()); };
  hooks.window_opened = [] {
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.scancode = SDL_SCANCODE_A;
    press.key.keysym.sym = SDLK_a;
    press.key.keysym.mod = KMOD_LSHIFT;
    SDL_PushEvent(&press);
  };
  const int code = host::RunSession(
      host::Options{}, [] { return std::make_unique<FirstKey>(); }, hooks);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "41 1e\r\n") << "'A' with its scan code 1Eh";
}

}  // namespace
