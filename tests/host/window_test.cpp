#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "host/recordings/video_export.h"
#include "host/session.h"
#include "host_test_support.h"
#include "pc/bios.h"
#include "xvfb.h"

namespace {

// Polls the keyboard buffer as the scroller does, and reports the first key it finds on standard
// output: the character, then the scan code. Gives up after ten seconds of machine time.
class FirstKey : public pc::Program {
 public:
  void Build(pc::ProgramImage&) override {}
  void Main(pc::Runtime& runtime) override {
    pc::ProgramFace& face = runtime.face();
    const pc::Memory& memory = face.memory();
    // Each read is one bus cycle of machine time.
    constexpr std::uint64_t kGiveUpReads = 10 * pc::kNanosPerSecond / pc::kIoCycleNs;
    for (std::uint64_t reads = 0;
         memory.Read16(pc::Bios::kKeyboardHead) == memory.Read16(pc::Bios::kKeyboardTail);
         ++reads) {
      if (reads > kGiveUpReads) runtime.Halt(1);
      face.In8(0x3DA);
    }
    const std::uint32_t head = 0x400 + memory.Read8(pc::Bios::kKeyboardHead);
    char text[16];
    std::snprintf(text, sizeof text, "%02x %02x", memory.Read8(head), memory.Read8(head + 1));
    runtime.WriteLine(text);
  }
};

// Pushes an event into the window's queue once `ready` holds; SDL takes events from any thread.
// It keeps what the program wrote, for `ready` to look at.
class LateEvent {
 public:
  LateEvent(Uint32 type, std::function<bool(LateEvent&)> ready)
      : type_(type), ready_(std::move(ready)) {}
  ~LateEvent() {
    if (thread_.joinable()) thread_.join();
  }
  void Wrote(std::span<const std::uint8_t> b) {
    std::lock_guard lock(mutex_);
    out_.append(b.begin(), b.end());
  }
  std::string out() {
    std::lock_guard lock(mutex_);
    return out_;
  }
  int lines() {
    const std::string so_far = out();
    return static_cast<int>(std::count(so_far.begin(), so_far.end(), '\n'));
  }
  void Start() {
    thread_ = std::thread([this] {
      pushed_ = host_test::WaitUntil([this] { return ready_(*this); });
      SDL_Event event{};
      event.type = type_;
      if (type_ == SDL_KEYDOWN) {
        event.key.keysym.scancode = SDL_SCANCODE_SPACE;
        event.key.keysym.sym = SDLK_SPACE;
      }
      SDL_PushEvent(&event);
      pushed_at_ = std::chrono::steady_clock::now().time_since_epoch().count();
    });
  }
  // Whether `ready` came to hold before the event went in.
  bool pushed_when_ready() const { return pushed_; }
  // When the event went in, on the steady clock; 0 while it has not.
  std::int64_t pushed_at() const { return pushed_at_; }

 private:
  Uint32 type_;
  std::function<bool(LateEvent&)> ready_;
  std::mutex mutex_;
  std::string out_;
  std::thread thread_;
  std::atomic<bool> pushed_{false};
  std::atomic<std::int64_t> pushed_at_{0};
};

TEST(Window, AKeyPressedInTheWindowArrivesInTheBiosKeyboardBuffer) {
  if (host::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  host_test::Xvfb x;
  ASSERT_TRUE(x.running());
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);

  // The window outlives the program; it is closed once the program has reported.
  LateEvent close(SDL_QUIT, [](LateEvent& e) { return e.lines() >= 1; });
  host::SessionHooks hooks;
  hooks.standard_output = [&](std::span<const std::uint8_t> b) { close.Wrote(b); };
  hooks.window_opened = [&] {
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.scancode = SDL_SCANCODE_A;
    press.key.keysym.sym = SDLK_a;
    press.key.keysym.mod = KMOD_LSHIFT;
    SDL_PushEvent(&press);
    close.Start();
  };
  const int code = host::RunSession(
      host::Options{}, [] { return std::make_unique<FirstKey>(); }, hooks);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(close.out(), "41 1e\r\n") << "'A' with its scan code 1Eh";
}

// Writes a line through DOS and ends at once.
class SaysGoodbye : public pc::Program {
 public:
  void Build(pc::ProgramImage&) override {}
  void Main(pc::Runtime& runtime) override { runtime.WriteLine("Goodbye"); }
};

// The light grey of attribute 07h, as the frame shows it.
bool LightGrey(const std::uint8_t* p) {
  return p[0] == 0xAA && p[1] == 0xAA && p[2] == 0xAA;
}

TEST(Window, TheLastScreenStaysWithItsCursorBlinkingUntilAKeyOrAClose) {
  if (host::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  host_test::Xvfb x;
  ASSERT_TRUE(x.running());
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Four blinks of the cursor (16 frames each) put up with the text on them, then the event.
  constexpr int kHeld = 64;
  for (const Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_QUIT}}) {
    SCOPED_TRACE(type == SDL_KEYDOWN ? "a key" : "a close");
    // What the window put up: the text frames, and in how many of them the cursor (row 1,
    // column 0, its lines 13 and 14) was lit and the "G" of row 0 was there.
    std::atomic<int> text_frames = 0, cursor_lit = 0, with_text = 0;
    LateEvent release(type, [&](LateEvent& e) { return e.lines() >= 1 && with_text >= kHeld; });
    host::SessionHooks hooks;
    hooks.standard_output = [&](std::span<const std::uint8_t> b) { release.Wrote(b); };
    hooks.window_opened = [&] { release.Start(); };
    hooks.frame_shown = [&](const host::ShownFrame& f, const std::vector<std::uint8_t>&) {
      if (f.width != pc::FrameSink::kTextWidth) return;
      ++text_frames;
      const auto at = [&](int x, int line) { return &f.rgb[(std::size_t(line) * 720 + x) * 3]; };
      if (LightGrey(at(0, 16 + 14)) && LightGrey(at(8, 16 + 13))) ++cursor_lit;
      for (int line = 0; line < 16; ++line) {
        if (LightGrey(at(1, line))) {
          ++with_text;
          break;
        }
      }
    };
    const int code = host::RunSession(
        host::Options{}, [] { return std::make_unique<SaysGoodbye>(); }, hooks);
    const std::int64_t returned = std::chrono::steady_clock::now().time_since_epoch().count();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(release.pushed_when_ready()) << "the window went before it was let go";
    EXPECT_GE(returned, release.pushed_at());
    EXPECT_GE(with_text, kHeld);
    // The cursor blinks: lit in about half of the frames.
    EXPECT_GT(cursor_lit, text_frames / 4);
    EXPECT_LT(cursor_lit, text_frames * 3 / 4);
  }
}

// The program's text reaches standard output once: after the program has ended, Home makes the
// run again from power-on, whose copy of the text goes unseen.
TEST(Window, TheProgramsTextReachesStandardOutputOnceThoughItsRunIsMadeAgain) {
  if (host::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  host_test::Xvfb x;
  ASSERT_TRUE(x.running());
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The frame the first run had reached when Home went in, and whether a frame before it, with
  // the text on it, has been shown since: the run made again has written its text by then.
  constexpr std::uint64_t kNotYet = ~std::uint64_t{0};
  std::atomic<std::uint64_t> first_run_frame = 0, home_at_frame = kNotYet;
  std::atomic<bool> text_again = false;
  LateEvent close(SDL_QUIT, [&](LateEvent&) { return text_again.load(); });
  std::thread home;
  host::SessionHooks hooks;
  hooks.standard_output = [&](std::span<const std::uint8_t> b) { close.Wrote(b); };
  hooks.window_opened = [&] {
    close.Start();
    home = std::thread([&] {
      host_test::WaitUntil([&] { return close.lines() >= 1 && first_run_frame > 32; });
      home_at_frame = first_run_frame.load();
      SDL_Event press{};
      press.type = SDL_KEYDOWN;
      press.key.keysym.scancode = SDL_SCANCODE_HOME;
      press.key.keysym.sym = SDLK_HOME;
      SDL_PushEvent(&press);
    });
  };
  hooks.frame_shown = [&](const host::ShownFrame& f, const std::vector<std::uint8_t>&) {
    if (f.width != pc::FrameSink::kTextWidth) return;
    bool text = false;
    for (int line = 0; line < 16 && !text; ++line) {
      text = LightGrey(&f.rgb[(std::size_t(line) * 720 + 1) * 3]);
    }
    if (home_at_frame == kNotYet) {
      if (text) first_run_frame = f.number;
    } else if (text && f.number < home_at_frame) {
      text_again = true;
    }
  };
  const int code = host::RunSession(
      host::Options{}, [] { return std::make_unique<SaysGoodbye>(); }, hooks);
  if (home.joinable()) home.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(close.pushed_when_ready()) << "the run made again never showed its text";
  EXPECT_EQ(close.out(), "Goodbye\r\n");
}

}  // namespace
