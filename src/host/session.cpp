#include "host/session.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include "driver/scenes.h"
#include "host/audio_feed.h"
#include "host/audio_out.h"
#include "host/display_loss.h"
#include "host/frame_dispatch.h"
#include "host/frame_slot.h"
#include "host/host_tick.h"
#include "host/key_queue.h"
#include "host/output_plan.h"
#include "host/pacing.h"
#include "host/recordings.h"
#include "host/signal_watch.h"
#include "host/stop_switch.h"
#include "host/watched_write.h"
#include "host/window.h"
#include "pc/gus/gf1.h"
#include "pc/vga/vga.h"

namespace host {

namespace {

// After the program ends, the window stays until what was queued has been heard, but no longer.
constexpr auto kLongestDrain = std::chrono::milliseconds(500);
// A video ends on the screen the program left, for this long.
constexpr pc::Nanos kVideoEndHoldNs = 5 * pc::kNanosPerSecond;
// How far the card's output may lag behind the clock before the gap is taken for silence.
constexpr pc::Nanos kCardSlackNs = 2 * kHostTickNs;

void Say(const std::string& line) {
  std::fprintf(stderr, "latchwork: %s\n", line.c_str());
}

pc::MachineConfig ConfigFor(const Options& o) {
  pc::MachineConfig config;
  config.conventional_kb = o.memory_kb;
  config.gus_base = o.sound_card_port;
  return config;
}

// Loads the program into a machine of the asked size and stops right at its entry.
bool ProgramLoads(const Options& o, const ProgramFactory& make_program, std::string& error) {
  struct Loaded {};
  class Probe : public pc::Program {
   public:
    explicit Probe(pc::Program& program) : program_(program) {}
    void Build(pc::ProgramImage& image) override { program_.Build(image); }
    void Main(pc::Runtime&) override { throw Loaded{}; }

   private:
    pc::Program& program_;
  };
  pc::Machine machine(ConfigFor(o));
  const auto program = make_program();
  Probe probe(*program);
  pc::Runtime runtime(machine);
  try {
    runtime.Execute(probe);
  } catch (const Loaded&) {
  } catch (const pc::Runtime::LoadError& e) {
    error = e.what();
    return false;
  }
  return true;
}

// Where the window's run gets its pace and hands its frames and keys over.
struct WindowLink {
  FrameSlot& frames;
  KeyQueue& keys;
  Presentation& presentation;
  pc::AudioSink* audio_out;  // null without a sound device
};

// The machine with the host around it, on whichever thread runs it.
class MachineRun {
 public:
  MachineRun(const Options& o, StopSwitch& stop, Recordings& recordings, const SessionHooks& hooks,
             const WindowLink* window)
      : machine_(ConfigFor(o)),
        stop_(stop),
        recordings_(recordings),
        scenes_(driver::kSceneNames.front()),
        frames_(machine_, stop, scenes_, {o.key_at_frames, o.stop_after_frames, o.start_at},
                [this](pc::Nanos time) { Started(time); }),
        audio_(/*held=*/o.start_at.has_value()),
        window_(window),
        tick_(machine_, [this](pc::Nanos now) { OnTick(now); }) {
    machine_.SetMarkSink(&scenes_);
    recordings.Connect(frames_, audio_, scenes_);
    if (window_) {
      window_->frames.WatchScenes(&scenes_);
      frames_.Add(&window_->frames);
      if (window_->audio_out) audio_.Add(window_->audio_out);
    }
    machine_.vga().AttachFrameSink(&frames_);
    if (pc::Gf1* card = machine_.gus()) card->AttachAudioSink(&audio_);
    machine_.dos().SetStandardOutput(hooks.standard_output);
    machine_.dos().SetStandardError(
        [](std::span<const std::uint8_t> b) { std::fwrite(b.data(), 1, b.size(), stderr); });
  }

  ~MachineRun() {
    machine_.SetMarkSink(nullptr);
    machine_.SetIoTrace(nullptr);
    machine_.vga().AttachFrameSink(nullptr);
    if (pc::Gf1* card = machine_.gus()) card->AttachAudioSink(nullptr);
  }

  // The program's exit code (0 when the run was stopped before the program ended).
  int Execute(pc::Program& program) {
    pc::Runtime runtime(machine_);
    int code = 0;
    try {
      code = runtime.Execute(program);
      program_ended_ = true;
      ShowLastFrame();
      recordings_.EndWithProgram(machine_, frames_, audio_);
      KeepLastScreen();
    } catch (const RunStopped&) {
      // The reason stays on the switch for the session to act on.
    }
    if (stop_.unwinding()) audio_.Close();
    CollectSound(machine_.clock().now());
    std::fflush(stdout);
    end_time_ = machine_.clock().now();
    return code;
  }

  pc::Nanos end_time() const { return end_time_; }
  // Whether the program ran to its own end; what follows (the last screen held) is no part of it.
  bool program_ended() const { return program_ended_.load(); }
  const SceneTimeline& scenes() const { return scenes_; }
  bool started() const { return frames_.started(); }

 private:
  // Everything the run passes on begins here: at power-on, or where --start-at put it.
  void Started(pc::Nanos time) {
    audio_.StartAt(time);
    recordings_.Started(machine_);
    if (window_) window_->presentation.Rebase(time);
  }

  void OnTick(pc::Nanos now) {
    stop_.ThrowIfRequested();
    CollectSound(now);
    if (window_) {
      for (const PcKey& key : window_->keys.TakeAll()) {
        if (program_ended_) released_ = true;
        machine_.bios().PushKey(key.scan_code, key.ascii);
      }
      // Until the start point the run goes as fast as it can, unseen.
      if (frames_.started()) HoldBack(now, window_->presentation, stop_);
      stop_.ThrowIfRequested();
    }
  }

  // The display goes on until a whole frame has been drawn after the program ended, so that the
  // last frame of a run shows all of what the program left on the screen (the end screen), not
  // only the lines the beam reached after it was written.
  void ShowLastFrame() {
    const std::uint64_t frames = frames_.frames_begun();
    const pc::Nanos give_up = machine_.clock().now() + pc::kNanosPerSecond;
    while (frames_.frames_done() <= frames && machine_.clock().now() < give_up) {
      machine_.RunFor(100 * pc::kIoCycleNs);
    }
  }

  // The machine runs on, halted as at the DOS prompt, with the screen as the program left it and
  // its cursor blinking: in the window until a key or a close, in a video for five seconds.
  void KeepLastScreen() {
    if (window_) {
      while (!released_) machine_.RunFor(kHostTickNs);
    } else if (recordings_.has_video()) {
      machine_.RunFor(kVideoEndHoldNs);
    }
  }

  // A card that falls silent (held in reset, or not yet able to play) still leaves a sound track
  // as long as the run, which the window's clock and the video's length rely on.
  void CollectSound(pc::Nanos now) {
    pc::Nanos silent_until = now;
    if (pc::Gf1* card = machine_.gus()) {
      card->Flush();
      silent_until = now > kCardSlackNs ? now - kCardSlackNs : 0;
    }
    audio_.SilenceUntil(silent_until);
  }

  pc::Machine machine_;
  StopSwitch& stop_;
  Recordings& recordings_;
  SceneTimeline scenes_;
  FrameDispatch frames_;
  AudioFeed audio_;
  const WindowLink* window_;
  HostTick tick_;
  pc::Nanos end_time_ = 0;
  std::atomic<bool> program_ended_{false};  // read by the window's thread
  bool released_ = false;                   // a key was typed after the program ended
};

// How a run came out, besides its exit code.
struct RunOutcome {
  bool program_ended = false;  // the program reached its own end
  bool started = false;        // the run reached the point from which it is recorded
};

// A run that does not end with its outputs published removes them, and says why in one line
// (a window closed by the user needs no words).
int Abandon(Recordings& recordings, const StopSwitch& stop, const std::string& error) {
  recordings.Abandon();
  if (stop.interrupting_signal() != 0) {
    Say("stopped by " + SignalName(stop.interrupting_signal()) + "; nothing was kept");
    return kExitInterrupted;
  }
  switch (stop.requested()) {
    case StopReason::kWindowClosed:
      return 0;
    case StopReason::kDisplayLost:
      Say(kDisplayLostLine);
      return kExitFailure;
    default:
      Say(error);
      return kExitFailure;
  }
}

// The viewer's pause, step and mute, on the run's pace and its sound.
class WindowControl : public RunControl {
 public:
  WindowControl(Presentation& presentation, AudioOut* audio)
      : presentation_(presentation), audio_(audio) {}

  void Command(ViewerCommand command) override {
    switch (command) {
      case ViewerCommand::kPause:
        paused_ = !paused_;
        presentation_.SetPaused(paused_);
        break;
      case ViewerCommand::kStep:
        presentation_.Step(kFramePeriodNs);
        break;
      case ViewerCommand::kMute:
        if (audio_) audio_->SetMuted(!audio_->muted());
        break;
      default:
        break;
    }
  }
  bool paused() const override { return paused_; }
  bool muted() const override { return audio_ && audio_->muted(); }

 private:
  // One frame of the 256-colour modes' timing: 800 dots by 449 lines at 25.175 MHz.
  static constexpr pc::Nanos kFramePeriodNs = 800ull * 449 * 1'000'000'000 / 25'175'000 + 1;
  Presentation& presentation_;
  AudioOut* audio_;
  bool paused_ = false;
};

// Processor time of the whole process, user and system.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// `audio` null without a sound device; the underruns of one that is not real (SDL's dummy and
// disk drivers keep a pace of their own) say nothing about the run.
void SayStats(const WindowStats& stats, const AudioOut* audio, double cpu_seconds,
              double wall_seconds) {
  std::string sound = "no sound device";
  if (audio && audio->real()) sound = std::to_string(audio->underruns()) + " audio underruns";
  if (audio && !audio->real()) sound = "audio underruns not counted (not a real sound device)";
  char line[320];
  std::snprintf(line, sizeof line,
                "stats: %" PRIu64 " frames shown, %" PRIu64 " not shown, %" PRIu64
                " late; %s; %.1f%% of one core on average over %.1f s",
                stats.frames_shown, stats.frames_not_shown, stats.frames_late, sound.c_str(),
                wall_seconds > 0 ? 100.0 * cpu_seconds / wall_seconds : 0.0, wall_seconds);
  Say(line);
}

// Runs the machine on a worker thread while this thread keeps the window.
int RunInWindow(std::unique_ptr<Window> window, const Options& o,
                const ProgramFactory& make_program, StopSwitch& stop, Recordings& recordings,
                const SessionHooks& hooks, RunOutcome& outcome) {
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessCpuSeconds();
  std::string why;
  std::unique_ptr<AudioOut> audio = AudioOut::Open(why);
  if (!audio) Say("no sound device (" + why + "): playing without sound");
  WallClockPresentation wall_clock;
  Presentation& presentation = audio ? static_cast<Presentation&>(*audio) : wall_clock;
  WindowControl control(presentation, audio.get());
  FrameSlot frames;
  KeyQueue keys;
  const WindowLink link{frames, keys, presentation, audio.get()};

  MachineRun run(o, stop, recordings, hooks, &link);
  auto program = make_program();
  std::atomic<bool> done{false};
  int code = 0;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      code = run.Execute(*program);
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  // A broken connection to the display is answered from inside Xlib, where nothing may return
  // into the renderer: the machine is stopped, the outputs go, and the process ends right there.
  const ConnectionLossHandler on_connection_lost([&] {
    stop.Request(StopReason::kDisplayLost);
    if (worker.joinable()) worker.join();
    std::_Exit(Abandon(recordings, stop, {}));
  });
  std::chrono::steady_clock::time_point done_at{};
  const auto finished = [&] {
    if (!done) return false;
    // A stop is not played out to the end of what is queued.
    if (stop.abandoned()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (done_at == std::chrono::steady_clock::time_point{}) done_at = now;
    return presentation.Now() >= run.end_time() || now - done_at > kLongestDrain;
  };
  switch (window->Run(frames, keys, presentation, control, finished, hooks.window_opened,
                      hooks.frame_shown)) {
    case WindowEnd::kQuit:
    case WindowEnd::kClosed:
      // Closing the window on the last screen is the usual way out; the run is complete.
      stop.Request(run.program_ended() ? StopReason::kLastScreenClosed : StopReason::kWindowClosed);
      break;
    case WindowEnd::kDisplayLost:
      stop.Request(StopReason::kDisplayLost);
      break;
    case WindowEnd::kFinished:
      break;
  }
  worker.join();
  const WindowStats window_stats = window->stats();
  // Still under the handler: a display that breaks while the window closes ends the run cleanly.
  window.reset();
  if (failure) std::rethrow_exception(failure);
  outcome = {run.program_ended(), run.started()};
  if (o.stats) {
    SayStats(window_stats, audio.get(), ProcessCpuSeconds() - cpu_start,
             std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count());
  }
  return code;
}

// The program's text on this process's standard output. A reader that goes away is no failure
// of the run: the text is dropped from then on. When an output is itself the standard output,
// the text stays out of it.
pc::Dos::OutputSink StandardOutputSink(const StopSwitch& stop, bool taken_by_an_output) {
  if (taken_by_an_output) return [](std::span<const std::uint8_t>) {};
  auto reader_gone = std::make_shared<bool>(false);
  return [&stop, reader_gone](std::span<const std::uint8_t> bytes) {
    if (*reader_gone) return;
    *reader_gone = !WriteWatched(STDOUT_FILENO, bytes, [&stop] { return stop.abandoned(); });
  };
}

// The machine, in the window or headless, to the program's exit code.
int RunProgram(std::unique_ptr<Window> window, const Options& o, const ProgramFactory& make_program,
               StopSwitch& stop, Recordings& recordings, const SessionHooks& hooks,
               RunOutcome& outcome) {
  if (window) {
    return RunInWindow(std::move(window), o, make_program, stop, recordings, hooks, outcome);
  }
  MachineRun run(o, stop, recordings, hooks, nullptr);
  const int code = run.Execute(*make_program());
  outcome = {run.program_ended(), run.started()};
  return code;
}

std::string StartPointName(const StartPoint& start) {
  return start.scene.empty() ? "frame " + std::to_string(start.frame) : "the " + start.scene;
}

// A headless run that records nothing; what the program writes is not shown either.
int ListScenes(const Options& o, const ProgramFactory& make_program, StopSwitch& stop) {
  Recordings none(stop);
  SessionHooks quiet;
  quiet.standard_output = [](std::span<const std::uint8_t>) {};
  MachineRun run(o, stop, none, quiet, nullptr);
  run.Execute(*make_program());
  if (stop.abandoned()) return Abandon(none, stop, {});
  const std::string table = SceneTable(run.scenes().scenes(), run.end_time());
  std::fputs(table.c_str(), stdout);
  return 0;
}

}  // namespace

int RunSession(const Options& o, const ProgramFactory& make_program, const SessionHooks& hooks) {
  // Before anything is made: from here on a signal only ever asks the run to stop.
  StopSwitch stop;
  const SignalWatch signals(stop);

  std::string error;
  if (!ProgramLoads(o, make_program, error)) {
    Say("--memory " + std::to_string(o.memory_kb) + ": too little: " + error);
    return kExitUsage;
  }
  if (o.list_scenes) return ListScenes(o, make_program, stop);
  PlanRefusal refusal;
  const auto plan = PlanOutputs(o, refusal);
  if (!plan) {
    Say(refusal.message);
    return refusal.exit_code;
  }
  std::unique_ptr<Window> window;
  if (o.windowed()) {
    window = Window::Open(o.fullscreen, o.scale, error);
    if (!window) {
      Say(error + " (--headless runs without one)");
      return kExitFailure;
    }
  }

  Recordings recordings(stop);
  if (!recordings.Open(*plan, o, error) || stop.abandoned()) {
    return Abandon(recordings, stop, error);
  }
  SessionHooks run_hooks = hooks;
  if (!run_hooks.standard_output) {
    run_hooks.standard_output = StandardOutputSink(stop, plan->takes_standard_output);
  }
  int code = 0;
  RunOutcome outcome;
  try {
    code = RunProgram(std::move(window), o, make_program, stop, recordings, run_hooks, outcome);
  } catch (const std::exception& e) {
    return Abandon(recordings, stop, std::string("the machine stopped: ") + e.what());
  }
  if (!stop.abandoned() && !outcome.started) {
    return Abandon(recordings, stop,
                   "--start-at: the run ended before " + StartPointName(*o.start_at) + " began");
  }
  if (stop.abandoned() || !recordings.Finish(error) || !recordings.Commit(error)) {
    return Abandon(recordings, stop, error);
  }
  return code;
}

}  // namespace host
