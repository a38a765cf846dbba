#include "host/session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>

#include "driver/scenes.h"
#include "host/core/run.h"
#include "host/core/stop_switch.h"
#include "host/files/signal_watch.h"
#include "host/files/watched_write.h"
#include "host/recordings/output_plan.h"
#include "host/recordings/recording_listener.h"
#include "host/recordings/recordings.h"
#include "host/window/display_loss.h"
#include "host/window_session.h"
#include "pc/gus/gf1.h"
#include "pc/vga/vga.h"

namespace host {

namespace {

// A video ends on the screen the program left, for this long.
constexpr pc::Nanos kVideoEndHoldNs = 5 * pc::kNanosPerSecond;

void Say(const std::string& line) {
  std::fprintf(stderr, "latchwork: %s\n", line.c_str());
}

void ToStandardError(std::span<const std::uint8_t> bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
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

// The least conventional memory the program loads in, found by halving: loading is quick, and
// whether it loads grows with the size.
std::uint32_t LeastMemoryThatLoads(Options o, const ProgramFactory& make_program) {
  std::uint32_t fails = o.memory_kb, loads = 640;
  std::string ignored;
  while (loads - fails > 1) {
    o.memory_kb = fails + (loads - fails) / 2;
    (ProgramLoads(o, make_program, ignored) ? loads : fails) = o.memory_kb;
  }
  return loads;
}

// A run of the machine as the options ask for it, the program's text going where the hooks say.
RunSettings SettingsFor(const Options& o, const SessionHooks& hooks) {
  RunSettings settings;
  settings.machine = ConfigFor(o);
  settings.script = {o.key_at_frames, o.stop_after_frames, o.start_at};
  settings.hold_last_screen_for_a_key = o.windowed();
  if (!o.video_path.empty()) settings.hold_last_screen_for = kVideoEndHoldNs;
  settings.standard_output = hooks.standard_output;
  settings.standard_error = ToStandardError;
  return settings;
}

// A headless run: the machine on this thread, as fast as it goes, into its recordings.
class HeadlessRun {
 public:
  HeadlessRun(const Options& o, const StopSwitch& stop, Recordings& recordings,
              const SessionHooks& hooks)
      : listener_(recordings), run_(SettingsFor(o, hooks), stop, listener_) {
    listener_.Connect(run_);
  }
  int Execute(pc::Program& program) {
    const int code = run_.Execute(program);
    std::fflush(stdout);
    return code;
  }
  Run& run() { return run_; }

 private:
  RecordingListener listener_;
  Run run_;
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
    return RunInWindow(std::move(window), o, SettingsFor(o, hooks), make_program, stop, recordings,
                       hooks, outcome);
  }
  HeadlessRun run(o, stop, recordings, hooks);
  const int code = run.Execute(*make_program());
  outcome = {run.run().program_ended(), run.run().started(), 0};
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
  HeadlessRun run(o, stop, none, quiet);
  run.Execute(*make_program());
  if (stop.abandoned()) return Abandon(none, stop, {});
  const std::string table = SceneTable(run.run().scenes().scenes(), run.run().end_time());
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
    Say("--memory " + std::to_string(o.memory_kb) + ": too little: " + error + "; it loads from " +
        std::to_string(LeastMemoryThatLoads(o, make_program)) + " KB");
    return kExitUsage;
  }
  if (o.list_scenes) return ListScenes(o, make_program, stop);
  PlanRefusal refusal;
  const auto plan = PlanOutputs(o, refusal);
  if (!plan) {
    Say(refusal.message);
    return refusal.contradiction ? kExitUsage : kExitFailure;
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
  if (!recordings.Open(*plan, o, o.stop_after_frames.value_or(0), error) || stop.abandoned()) {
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
  if (stop.requested() == StopReason::kQuit && !outcome.started) {
    recordings.Abandon();
    Say("stopped before " + (o.start_at ? StartPointName(*o.start_at) : "the first frame") +
        " began; nothing was recorded");
    return 0;
  }
  if (!stop.abandoned() && !outcome.started) {
    return Abandon(recordings, stop,
                   "--start-at: the run ended before " + StartPointName(*o.start_at) + " began");
  }
  if (stop.abandoned() || !recordings.Finish(error) || !recordings.Commit(error)) {
    return Abandon(recordings, stop, error);
  }
  if (stop.requested() == StopReason::kQuit) {
    Say("stopped at frame " + std::to_string(outcome.last_frame_shown) +
        (o.wav_path.empty() ? std::string() : "; kept " + o.wav_path + ", the sound so far"));
    return 0;
  }
  return code;
}

}  // namespace host
