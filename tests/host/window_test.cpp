#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "host/session.h"
#include "host/video_export.h"
#include "pc/bios.h"
#include "xvfb.h"

namespace {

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
  host_test::Xvfb x;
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
