// The viewer's keys in a real window under Xvfb, typed with xdotool: Escape keeps what was
// recorded, P pauses (machine time and sound stop with it), the period steps one frame, Page Down
// lands on the next scene exactly as a plain run shows it, F12 writes the window's own picture,
// Tab's overlay stays out of the still, F11 covers the screen with and without a window manager.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "driver/intro.h"
#include "host/recordings/frame_log.h"
#include "host/recordings/video_export.h"
#include "host/session.h"
#include "job.h"
#include "xvfb.h"

namespace {

using host_test::Ended;
using host_test::Job;
using host_test::TempDir;
using host_test::Xvfb;

bool Tools() {
  return !host::FindOnPath("Xvfb").empty() && !host::FindOnPath("xdotool").empty() &&
         !host::FindOnPath("xwd").empty();
}

// Types keys into the window (held down and let go, as a hand would), once there is one; a window
// that never comes is given up on after the hang guard, and the test's next wait says so.
void Press(const std::string& keys) {
  const std::string command =
      "timeout " + std::to_string(host_test::kHangGuard.count() / 1000) +
      " xdotool search --sync --onlyvisible --name '^LATCHWORK' key --window %1 " + keys +
      " >/dev/null 2>&1";
  std::system(command.c_str());
}

std::string WindowTitle() {
  std::string title;
  FILE* pipe = ::popen("xdotool search --onlyvisible --name '^LATCHWORK' getwindowname %1", "r");
  char line[128];
  if (pipe && std::fgets(line, sizeof line, pipe)) title = line;
  if (pipe) ::pclose(pipe);
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

// Waits until the window's title is `wanted`; the title it has then.
std::string WaitForTitle(const std::string& wanted) {
  std::string title;
  host_test::WaitUntil([&] { return (title = WindowTitle()) == wanted; });
  return title;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

Geometry WindowGeometry() {
  Geometry g;
  FILE* pipe =
      ::popen("xdotool search --onlyvisible --name '^LATCHWORK' getwindowgeometry --shell %1", "r");
  char line[128];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    std::sscanf(line, "X=%d", &g.x);
    std::sscanf(line, "Y=%d", &g.y);
    std::sscanf(line, "WIDTH=%d", &g.width);
    std::sscanf(line, "HEIGHT=%d", &g.height);
  }
  if (pipe) ::pclose(pipe);
  return g;
}

// The X server's screen as RGB, read back with xwd (a 24- or 32-bit TrueColor dump).
struct Screen {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

std::uint32_t Big(const std::string& d, std::size_t at) {
  return std::uint32_t(std::uint8_t(d[at])) << 24 | std::uint32_t(std::uint8_t(d[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(d[at + 2])) << 8 | std::uint8_t(d[at + 3]);
}

Screen Capture() {
  TempDir dir;
  std::system(("xwd -root -silent > '" + (dir / "screen.xwd") + "'").c_str());
  const std::string d = host_test::ReadFile(dir / "screen.xwd");
  Screen s;
  if (d.size() < 100) return s;
  const std::uint32_t header = Big(d, 0), bits = Big(d, 44), line = Big(d, 48),
                      colours = Big(d, 76);
  s.width = static_cast<int>(Big(d, 16));
  s.height = static_cast<int>(Big(d, 20));
  const std::size_t start = header + colours * 12, step = bits / 8;
  s.rgb.resize(std::size_t(3) * s.width * s.height);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const std::size_t p = start + std::size_t(y) * line + x * step;  // B, G, R (, X)
      std::uint8_t* out = &s.rgb[(std::size_t(y) * s.width + x) * 3];
      out[0] = d[p + 2];
      out[1] = d[p + 1];
      out[2] = d[p];
    }
  }
  return s;
}

// How many pixels of a `width` x `height` picture differ from the screen at (x0, y0).
int Differences(const Screen& s, int x0, int y0, int width, int height,
                const std::vector<std::uint8_t>& rgb, int from_y = 0) {
  int differ = 0;
  for (int y = from_y; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* a = s.at(x0 + x, y0 + y);
      const std::uint8_t* b = &rgb[(std::size_t(y) * width + x) * 3];
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++differ;
    }
  }
  return differ;
}

// The intro in the window of this process, with what it put up kept for the test, and a script
// of keys typed from a thread of its own once the window is open.
class WindowedIntro {
 public:
  struct Shown {
    std::uint64_t frame;
    pc::Nanos time;
    std::uint64_t hash;
  };

  explicit WindowedIntro(host::Options options) : options_(std::move(options)) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  ~WindowedIntro() {
    if (script_.joinable()) script_.join();
  }

  int Run(std::function<void(WindowedIntro&)> script) {
    host::SessionHooks hooks;
    hooks.standard_output = [](std::span<const std::uint8_t>) {};
    hooks.window_opened = [&] { script_ = std::thread([this, script] { script(*this); }); };
    hooks.frame_shown = [&](const host::ShownFrame& f, const std::vector<std::uint8_t>& picture) {
      std::lock_guard lock(mutex_);
      shown_.push_back({f.number, f.time, host::FrameHash(f.rgb)});
      picture_ = picture;
    };
    hooks.window_turned = [&](const host::WindowTurn& turn) {
      std::lock_guard lock(mutex_);
      turn_ = turn;
    };
    return host::RunSession(
        options_, [] { return std::make_unique<intro::Intro>(); }, hooks);
  }

  // From the script's thread.
  bool WaitForFrames(std::size_t count) {
    return host_test::WaitUntil([&] {
      std::lock_guard lock(mutex_);
      return shown_.size() >= count;
    });
  }
  // Until the window has turned in a state that `reached` accepts; the turn that did.
  host::WindowTurn WaitForTurn(const std::function<bool(const host::WindowTurn&)>& reached) {
    host::WindowTurn seen;
    host_test::WaitUntil([&] {
      std::lock_guard lock(mutex_);
      seen = turn_;
      return reached(seen);
    });
    return seen;
  }
  // Until the viewer is paused and the frame on screen is the one it holds.
  host::WindowTurn WaitUntilHeld() {
    return WaitForTurn([](const host::WindowTurn& t) { return t.paused && t.settled; });
  }
  std::vector<Shown> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<std::uint8_t> picture() {
    std::lock_guard lock(mutex_);
    return picture_;
  }

 private:
  host::Options options_;
  std::thread script_;
  std::mutex mutex_;
  std::vector<Shown> shown_;
  std::vector<std::uint8_t> picture_;
  host::WindowTurn turn_;
};

host::Options Windowed(const std::string& start_at) {
  host::Options o;
  o.start_at = host::StartPoint{start_at, 0};
  return o;
}

// A WAV file whose header says what follows it (a run stopped part way completes it); the
// seconds of sound it holds.
double ValidWavSeconds(const std::string& path) {
  const std::string file = host_test::ReadFile(path);
  EXPECT_GE(file.size(), 44u);
  if (file.size() < 44) return 0;
  std::uint32_t riff = 0, data = 0;
  std::memcpy(&riff, file.data() + 4, 4);
  std::memcpy(&data, file.data() + 40, 4);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(riff, file.size() - 8);
  EXPECT_EQ(data, file.size() - 44);
  const host_test::Wav wav = host_test::ParseWav(file);
  EXPECT_EQ(wav.rate_hz, 44100u);
  return static_cast<double>(wav.samples.size()) / 2 / 44100.0;
}

TEST(Viewer, EscapeStopsTheRunKeepsAValidWavAndSaysSo) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  TempDir dir;
  Job job({"--start-at", "plasma", "--wav", dir / "run.wav"}, {"SDL_AUDIODRIVER=dummy"});
  // Well into the plasma: the WAV's first chunk written, some three seconds of its sound.
  ASSERT_TRUE(
      host_test::WaitUntil([&] { return host_test::BytesWritten(dir.path(), "run.wav") > 0; }));
  Press("Escape");
  const Ended end = job.Wait();
  host_test::ExpectEnd(job, end, 0, "kept \"" + (dir / "run.wav") + "\"", dir.path(), {"run.wav"});
  EXPECT_EQ(host_test::LatchworkLines(end.standard_error), 1) << end.standard_error;
  EXPECT_GT(ValidWavSeconds(dir / "run.wav"), 0.5);
}

TEST(Viewer, ClosingTheWindowDoesWhatEscapeDoes) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  TempDir dir;
  host::Options o = Windowed("lens");
  o.wav_path = dir / "run.wav";
  WindowedIntro intro(o);
  const int code = intro.Run([](WindowedIntro& w) {
    w.WaitForFrames(40);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  EXPECT_EQ(code, 0);
  EXPECT_GT(ValidWavSeconds(dir / "run.wav"), 0.4);
}

// Machine time stops while paused, and with it the sound the WAV is made of: the WAV holds the
// run's sound without a gap, as long as the machine time that passed, not as the wall's.
TEST(Viewer, PauseHoldsThePictureAndTheSoundAndThePeriodStepsOneFrame) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  TempDir dir;
  host::Options o = Windowed("rotozoom");
  o.wav_path = dir / "run.wav";
  WindowedIntro intro(o);
  std::uint64_t paused_at = 0, after_pause = 0, after_step = 0, after_steps = 0;
  std::string title;
  std::chrono::duration<double> paused_for{};
  const auto began = std::chrono::steady_clock::now();
  const int code = intro.Run([&](WindowedIntro& w) {
    w.WaitForFrames(30);
    const auto pressed = std::chrono::steady_clock::now();
    Press("p");
    paused_at = w.WaitUntilHeld().frame;
    title = WaitForTitle("LATCHWORK - paused");
    after_pause = w.shown().back().frame;
    Press("period");
    after_step = w.WaitForTurn([&](const host::WindowTurn& t) {
                    return t.settled && t.frame > paused_at;
                  }).frame;
    Press("period");
    after_steps = w.WaitForTurn([&](const host::WindowTurn& t) {
                     return t.settled && t.frame > after_step;
                   }).frame;
    Press("p");
    paused_for = std::chrono::steady_clock::now() - pressed;
    w.WaitForFrames(w.shown().size() + 20);
    Press("Escape");
  });
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(after_pause, paused_at) << "no frame while paused";
  EXPECT_EQ(title, "LATCHWORK - paused");
  EXPECT_EQ(after_step, paused_at + 1) << "a step, a frame";
  EXPECT_EQ(after_steps, paused_at + 2) << "two steps, two frames";
  const auto shown = intro.shown();
  const double machine = (shown.back().time - shown.front().time) / 1e9;
  const double wav = ValidWavSeconds(dir / "run.wav");
  EXPECT_NEAR(wav, machine, 0.2) << "the machine's time, no gap";
  // The two steps are in it; the rest of the pause is not.
  EXPECT_LT(wav, (wall - paused_for).count() + 0.1) << "the pause is not in it";
}

// The frame log of a plain run from power-on, frame by frame: scene and hash.
std::map<std::uint64_t, std::pair<std::string, std::uint64_t>> PlainRun(std::uint64_t frames) {
  TempDir dir;
  const auto run = host_test::RunLatchwork("--stop-after-frames " + std::to_string(frames) +
                                           " --frame-log '" + (dir / "log.jsonl") + "'");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  std::map<std::uint64_t, std::pair<std::string, std::uint64_t>> log;
  std::istringstream lines(host_test::ReadFile(dir / "log.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    unsigned long long frame = 0, hash = 0;
    char scene[32] = {};
    std::sscanf(line.c_str(), "{\"frame\":%llu", &frame);
    std::sscanf(line.c_str() + line.find("\"scene\":\""), "\"scene\":\"%31[a-z]", scene);
    std::sscanf(line.c_str() + line.find("\"hash\":\""), "\"hash\":\"%llx", &hash);
    log[frame] = {scene, hash};
  }
  return log;
}

// Paused, the window holds each frame it lands on, so the landing and the frames after it can be
// seen one by one, as a plain run made them; played on, every frame shown is the plain run's too.
TEST(Viewer, PageDownLandsOnTheNextSceneAsAPlainRunShowsIt) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  const auto plain = PlainRun(1200);
  std::uint64_t plasma = 0;
  for (const auto& [frame, entry] : plain) {
    if (entry.first == "plasma") {
      plasma = frame;
      break;
    }
  }
  ASSERT_GT(plasma, 0u);
  constexpr int kSteps = 10;
  Xvfb x;
  ASSERT_TRUE(x.running());
  WindowedIntro intro(Windowed("rotozoom"));
  std::vector<std::uint64_t> held;
  const int code = intro.Run([&](WindowedIntro& w) {
    w.WaitForFrames(20);
    Press("p");
    w.WaitUntilHeld();
    Press("Next");
    held.push_back(w.WaitForTurn([&](const host::WindowTurn& t) {
                      return t.paused && t.settled && t.frame >= plasma;
                    }).frame);
    for (int step = 0; step < kSteps; ++step) {
      Press("period");
      held.push_back(w.WaitForTurn([&](const host::WindowTurn& t) {
                        return t.settled && t.frame > held.back();
                      }).frame);
    }
    Press("p");
    host_test::WaitUntil([&] { return w.shown().back().frame >= plasma + 100; });
    Press("Escape");
  });
  EXPECT_EQ(code, 0);
  std::vector<std::uint64_t> stepped;
  for (int step = 0; step <= kSteps; ++step) stepped.push_back(plasma + step);
  EXPECT_EQ(held, stepped) << "the jump lands on the scene's first frame, each step on the next";
  const auto shown = intro.shown();
  std::size_t first = 0;
  while (first < shown.size() && shown[first].frame < plasma) ++first;
  ASSERT_LT(first, shown.size());
  EXPECT_EQ(shown[first].frame, plasma);
  EXPECT_LT(shown[first - 1].frame, plasma - 100) << "and came from far before it";
  for (std::size_t i = first; i < shown.size() && shown[i].frame < plasma + 100; ++i) {
    ASSERT_EQ(shown[i].hash, plain.at(shown[i].frame).second) << "frame " << shown[i].frame;
  }
}

// F12 writes the window's own picture: the pixels on the X server's screen, byte for byte, and
// the overlay (Tab) over them is in the window only.
TEST(Viewer, F12WritesThePictureOnScreenAndTheOverlayStaysOutOfIt) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  WindowedIntro intro(Windowed("lens"));
  Screen plain, with_overlay;
  Geometry where;
  std::vector<std::uint8_t> picture;
  std::string name;
  const int code = intro.Run([&](WindowedIntro& w) {
    w.WaitForFrames(20);
    Press("p");
    char still[40];
    std::snprintf(still, sizeof still, "latchwork-%06llu.png",
                  static_cast<unsigned long long>(w.WaitUntilHeld().frame));
    name = still;
    host_test::WaitUntil([&] { return (where = WindowGeometry()).width == 640; });
    picture = w.picture();
    // Once the server has drawn what the window put up.
    host_test::WaitUntil([&] {
      plain = Capture();
      return plain.width > 0 && Differences(plain, where.x, where.y, 640, 480, picture) == 0;
    });
    Press("Tab F12");
    host_test::WaitUntil([&] { return std::filesystem::exists(dir / name); });
    host_test::WaitUntil([&] {
      with_overlay = Capture();
      return with_overlay.width > 0 &&
             Differences(with_overlay, where.x, where.y, 640, 100, picture) > 5000;
    });
    Press("Escape");
  });
  std::filesystem::current_path(cwd);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(intro.shown().back().frame, std::stoull(name.substr(10, 6))) << "the frame held";
  const auto png = host_test::DecodePng(dir / name);
  ASSERT_EQ(png.width, 640) << name;
  ASSERT_EQ(png.height, 480);
  ASSERT_EQ(where.width, 640);
  EXPECT_EQ(png.rgb, picture) << "the picture the window put up";
  EXPECT_EQ(Differences(plain, where.x, where.y, 640, 480, png.rgb), 0) << "and the screen shows";
  // The overlay covers the top left corner; the lower half is the picture still.
  EXPECT_GT(Differences(with_overlay, where.x, where.y, 640, 100, png.rgb), 5000);
  EXPECT_EQ(Differences(with_overlay, where.x, where.y, 640, 480, png.rgb, 300), 0);
}

// Without a window manager nobody carries out the fullscreen request: the window covers the
// screen by itself, and shows the whole picture, not a magnified corner of it.
TEST(Viewer, F11CoversTheScreenWithAndWithoutAWindowManager) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  for (const bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "openbox" : "no window manager");
    if (manager && host::FindOnPath("openbox").empty()) GTEST_SKIP() << "openbox is not installed";
    Xvfb x;
    ASSERT_TRUE(x.running());
    pid_t openbox = 0;
    TempDir marks;
    if (manager) {
      // Openbox runs its --startup command once it looks after the display.
      const std::string started = "touch '" + (marks / "started") + "'";
      openbox = ::fork();
      if (openbox == 0) {
        ::freopen("/dev/null", "w", stderr);
        ::execlp("openbox", "openbox", "--startup", started.c_str(), nullptr);
        ::_exit(127);
      }
      ASSERT_TRUE(host_test::WaitUntil([&] { return std::filesystem::exists(marks / "started"); }))
          << "openbox did not start";
    }
    WindowedIntro intro(Windowed("rotozoom"));
    Geometry full, back;
    Screen screen;
    std::vector<std::uint8_t> picture;
    const auto sized = [](int width, int height) {
      Geometry g;
      host_test::WaitUntil([&] {
        g = WindowGeometry();
        return g.width == width && g.height == height;
      });
      return g;
    };
    const int code = intro.Run([&](WindowedIntro& w) {
      w.WaitForFrames(10);
      Press("p F11");
      const std::uint64_t held = w.WaitUntilHeld().frame;
      full = sized(800, 600);
      Press("period");  // a frame put up afresh, at the new size
      w.WaitForTurn([&](const host::WindowTurn& t) { return t.settled && t.frame > held; });
      picture = w.picture();
      host_test::WaitUntil([&] {
        screen = Capture();
        return screen.width == 800 && picture.size() == std::size_t{800} * 600 * 3 &&
               Differences(screen, 0, 0, 800, 600, picture) == 0;
      });
      Press("alt+Return");
      back = sized(640, 480);
      Press("Escape");
    });
    if (openbox > 0) {
      ::kill(openbox, SIGTERM);
      ::waitpid(openbox, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(full.width, 800);
    EXPECT_EQ(full.height, 600);
    ASSERT_EQ(picture.size(), std::size_t{800} * 600 * 3) << "the picture at the screen's size";
    EXPECT_EQ(Differences(screen, 0, 0, 800, 600, picture), 0);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
  }
}

TEST(Viewer, StatsSayWhatTheWindowShowedAndWhatItCost) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  const auto run = host_test::RunLatchwork("--stats --start-at lens --stop-after-frames 1100",
                                           "SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  unsigned long long shown = 0, not_shown = 0, late = 0;
  double cpu = -1;
  const auto at = run.standard_error.find("latchwork: stats: ");
  ASSERT_NE(at, std::string::npos) << run.standard_error;
  ASSERT_EQ(std::sscanf(run.standard_error.c_str() + at,
                        "latchwork: stats: %llu frames shown, %llu not shown, %llu late; ", &shown,
                        &not_shown, &late),
            3)
      << run.standard_error;
  const auto cpu_at = run.standard_error.find("; ", run.standard_error.find("late; ") + 6);
  std::sscanf(run.standard_error.c_str() + cpu_at, "; %lf%%", &cpu);
  // The lens begins near frame 924: some 170 frames to show.
  EXPECT_GT(shown + not_shown, 150u);
  EXPECT_LE(late, shown);
  EXPECT_GT(cpu, 0);
  EXPECT_NE(run.standard_error.find("audio underruns"), std::string::npos);
}

}  // namespace

namespace {

// B lays the frame inside its raster, with a mark where each access was: the right of the
// picture is the horizontal blanking and retrace (dark but for marks), the bottom the vertical.
TEST(Viewer, BShowsTheFrameInsideItsRasterWithTheMarks) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  WindowedIntro intro(Windowed("scroller"));
  std::vector<std::uint8_t> plain, beam;
  // The blanking's columns, right of the 640 displayed dots of 800: 512 and on of 640.
  int dark = 0, lit = 0;
  const auto count_marks = [&] {
    dark = lit = 0;
    for (int y = 0; y < 420; ++y) {
      for (int x = 530; x < 560; ++x) {
        const std::uint8_t* b = &beam[(std::size_t(y) * 640 + x) * 3];
        (std::max({b[0], b[1], b[2]}) < 0x40 ? dark : lit)++;
      }
    }
  };
  const int code = intro.Run([&](WindowedIntro& w) {
    w.WaitForFrames(20);
    plain = w.picture();
    Press("b");
    host_test::WaitUntil([&] {
      beam = w.picture();
      if (beam.size() != plain.size()) return false;
      count_marks();
      return dark > lit * 4 && lit > 0;
    });
    Press("Escape");
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(beam.size(), plain.size());
  EXPECT_GT(dark, lit * 4) << "blanking, with a few marks";
  EXPECT_GT(lit, 0) << "the marks of the accesses made in the horizontal retrace";
  EXPECT_NE(beam, plain);
}

// With the marks on (B), the overlay names the routine of the mark nearest the beam's line: one
// the intro names itself by, at the top of a routine of its source.
TEST(Viewer, WithTheMarksOnTheOverlayNamesTheRoutineNearestTheBeam) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  WindowedIntro intro(Windowed("scroller"));
  host::WindowTurn named;
  const int code = intro.Run([&](WindowedIntro& w) {
    w.WaitForFrames(20);
    Press("Tab");
    EXPECT_EQ(w.WaitForTurn([](const host::WindowTurn&) { return true; }).beam_routine, "");
    Press("b");
    named = w.WaitForTurn([](const host::WindowTurn& t) { return !t.beam_routine.empty(); });
    Press("b");
    w.WaitForTurn([](const host::WindowTurn& t) { return t.beam_routine.empty(); });
    Press("Escape");
  });
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(named.beam_routine.empty());
  bool defined = false;
  for (const char* folder : {"driver", "sound", "vga"}) {
    for (const auto& file : std::filesystem::directory_iterator(
             std::filesystem::path(LATCHWORK_SOURCE_DIR) / "src" / folder)) {
      const std::string text = host_test::ReadFile(file.path().string());
      defined = defined || text.find(", \"" + named.beam_routine + "\");") != std::string::npos;
    }
  }
  EXPECT_TRUE(defined) << named.beam_routine;
}

}  // namespace

namespace {

// Marks its rotozoom, then runs frames until `to_the_plasma` lets it mark its plasma: a run that
// goes to the plasma unseen goes on for as long as the test holds it there.
class SlowToThePlasma : public pc::Program {
 public:
  explicit SlowToThePlasma(const std::atomic<bool>& to_the_plasma)
      : to_the_plasma_(to_the_plasma) {}
  void Build(pc::ProgramImage&) override {}
  void Main(pc::Runtime& runtime) override {
    pc::ProgramFace& m = runtime.face();
    const auto frame = [&] {
      m.In8Until(0x3DA, 0x08, 0x08);
      m.In8Until(0x3DA, 0x08, 0x00);
    };
    m.Mark("rotozoom");
    while (!to_the_plasma_) frame();
    m.Mark("plasma");
    for (;;) frame();
  }

 private:
  const std::atomic<bool>& to_the_plasma_;
};

// A jump that takes longer than a moment says where it goes over the picture it left, and the
// words go once it has landed.
TEST(Viewer, AJumpThatTakesAWhileSaysWhereItGoes) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;
  ASSERT_TRUE(x.running());
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::mutex mutex;
  host::WindowTurn turn;
  std::vector<std::string> scenes_shown;
  bool said = false;
  std::thread script;
  host::SessionHooks hooks;
  hooks.standard_output = [](std::span<const std::uint8_t>) {};
  hooks.frame_shown = [&](const host::ShownFrame& f, const std::vector<std::uint8_t>&) {
    std::lock_guard lock(mutex);
    if (scenes_shown.empty() || scenes_shown.back() != f.scene) scenes_shown.push_back(f.scene);
  };
  hooks.window_turned = [&](const host::WindowTurn& t) {
    std::lock_guard lock(mutex);
    turn = t;
  };
  const auto reached = [&](const std::function<bool()>& state) {
    return host_test::WaitUntil([&] {
      std::lock_guard lock(mutex);
      return state();
    });
  };
  // The program reaches its plasma once the jump has said where it goes (or the wait gave up).
  std::atomic<bool> to_the_plasma{false};
  hooks.window_opened = [&] {
    script = std::thread([&] {
      reached([&] { return turn.frame >= 10; });
      Press("Next");
      said = reached([&] { return turn.jump_said; });
      to_the_plasma = true;
      reached([&] { return !turn.jump_said && scenes_shown.back() == "plasma"; });
      Press("Escape");
    });
  };
  const int code = host::RunSession(
      host::Options{}, [&] { return std::make_unique<SlowToThePlasma>(to_the_plasma); }, hooks);
  script.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(said) << "the jump went by without a word";
  EXPECT_EQ(scenes_shown, (std::vector<std::string>{"rotozoom", "plasma"}));
}

// Without a sound device M still mutes, and the title says that there is nothing to hear; a
// window that the screen cannot hold at --scale opens smaller and says so.
TEST(Viewer, SaysWhatItCannotDoMuteWithoutASoundDeviceAScaleBeyondTheScreen) {
  if (!Tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  Xvfb x;  // 800 x 600
  ASSERT_TRUE(x.running());
  Job job({"--scale", "3", "--start-at", "lens"}, {"SDL_AUDIODRIVER=no-such-driver"});
  Geometry g;
  ASSERT_TRUE(host_test::WaitUntil([&] {
    g = WindowGeometry();
    return g.width == 640 && g.height == 480;
  })) << "the window at --scale 2, the largest that fits, not "
      << g.width << " x " << g.height
      << (job.HasEnded() ? "; the run has ended" : "; the run goes on") << ", and said:\n"
      << job.StandardErrorSoFar();
  Press("m");
  EXPECT_EQ(WaitForTitle("LATCHWORK - muted (no sound device)"),
            "LATCHWORK - muted (no sound device)");
  Press("Escape");
  const Ended end = job.Wait();
  EXPECT_EQ(end.exit_code, 0) << end.standard_error;
  EXPECT_NE(end.standard_error.find("latchwork: no sound device"), std::string::npos)
      << end.standard_error;
  EXPECT_NE(end.standard_error.find("latchwork: --scale 3: a 960 x 720 window does not fit the "
                                    "800 x 600 screen; the window opens at --scale 2"),
            std::string::npos)
      << end.standard_error;
}

}  // namespace
