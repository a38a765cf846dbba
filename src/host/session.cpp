#include "host/session.h"

#include <signal.h>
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
#include "host/files/quoted_path.h"
#include "host/files/signal_watch.h"
#include "host/files/watched_write.h"
#include "host/machine_probes.h"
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

// A run of the machine as the options ask for it, the program's text going where the hooks say.
RunSettings SettingsFor(const Options& o, const SessionHooks& hooks) {
  RunSettings settings;
  settings.machine = MachineConfigFor(o);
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

// Ctrl+C, a closed terminal and a service manager's stop end a run with 130, as they always
// have; any other signal with what a shell reports for a process that the signal ended.
int InterruptedExitCode(int signal_number) {
  if (signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP) {
    return kExitInterrupted;
  }
  return 128 + signal_number;
}

// A run that does not end with its outputs published removes them, and says why in one line
// (a window closed by the user needs no words).
int Abandon(Recordings& recordings, const StopSwitch& stop, const std::string& error) {
  recordings.Abandon();
  if (stop.interrupting_signal() != 0) {
    Say("stopped by " + SignalName(stop.interrupting_signal()) + "; nothing was kept");
    return InterruptedExitCode(stop.interrupting_signal());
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

std::string StartPointName(const std::optional<StartPoint>& start) {
  if (!start) return "the first frame";
  return start->scene.empty() ? "frame " + std::to_string(start->frame) : "the " + start->scene;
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

// A still or a page of a frame before the start point would never be made: refused before the
// run, with the frame the start point lands on (found by running there unseen, if it is a scene).
std::string FrameBeforeTheStart(const Options& o, const ProgramFactory& make_program,
                                const StopSwitch& stop) {
  if (!o.start_at || (o.screenshots.empty() && o.beam_views.empty())) return {};
  std::optional<std::uint64_t> start = o.start_at->frame;
  std::string named = "--start-at " + std::to_string(o.start_at->frame);
  if (!o.start_at->scene.empty()) {
    start = FrameOfStart(o, *o.start_at, make_program, stop);
    if (!start) return {};  // the run says so itself: it never gets there
    named = "--start-at " + o.start_at->scene + ", frame " + std::to_string(*start);
  }
  const auto before = [&](const std::string& option, std::uint64_t frame) {
    return option + ": frame " + std::to_string(frame) + " is before " + named;
  };
  for (const Screenshot& shot : o.screenshots) {
    if (shot.frame < *start) return before("--screenshot " + QuotedPath(shot.path), shot.frame);
  }
  for (const BeamViewRequest& view : o.beam_views) {
    if (view.first < *start) return before("--beam-view " + QuotedPath(view.path), view.first);
  }
  return {};
}

// What a program that ran out of heap (run-time error 203) would have needed: the intro asks its
// heap for one block, its work buffer, before its first scene, so the least memory with which it
// reaches its second scene is the least that gives it the buffer.
std::string OutOfMemoryLine(const Options& o, const ProgramFactory& make_program,
                            const StopSwitch& stop) {
  const std::uint32_t enough = LeastMemoryThatReaches(
      o, StartPoint{std::string(driver::kSceneNames[1]), 0}, make_program, stop);
  std::string line =
      "the intro ran out of memory (its run-time error 203: the heap could not give "
      "it its work buffer) with --memory " +
      std::to_string(o.memory_kb);
  if (enough > 0) line += "; it needs --memory " + std::to_string(enough) + " or more";
  return line;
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
  if (const std::string refused = FrameBeforeTheStart(o, make_program, stop); !refused.empty()) {
    Say(refused);
    return kExitUsage;
  }
  PlanRefusal refusal;
  const auto plan = PlanOutputs(o, refusal);
  if (!plan) {
    Say(refusal.message);
    return refusal.contradiction ? kExitUsage : kExitFailure;
  }
  std::unique_ptr<Window> window;
  if (o.windowed()) {
    std::string note;
    window = Window::Open(o.fullscreen, o.scale, error, note);
    if (!note.empty()) Say(note);
    if (!window) {
      // A headless run shows nothing: what someone without a display wants is the intro as a
      // video, or a display of its own.
      Say(error + "; to watch without one, record it (--video intro.mp4) or run under xvfb-run");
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
  RunOutcome outcome;
  const int code =
      RunProgram(std::move(window), o, make_program, stop, recordings, run_hooks, outcome);
  if (stop.requested() == StopReason::kQuit && !outcome.started) {
    recordings.Abandon();
    Say("stopped before " + StartPointName(o.start_at) + " began; nothing was recorded");
    return 0;
  }
  if (!stop.abandoned() && !outcome.started) {
    return Abandon(recordings, stop,
                   (o.start_at ? "--start-at: the run ended before " : "the run ended before ") +
                       StartPointName(o.start_at) + " began");
  }
  if (stop.abandoned() || !recordings.Finish(error) || !recordings.Commit(error)) {
    return Abandon(recordings, stop, error);
  }
  if (stop.requested() == StopReason::kQuit) {
    Say("stopped at frame " + std::to_string(outcome.last_frame_shown) +
        (o.wav_path.empty() ? std::string()
                            : "; kept " + QuotedPath(o.wav_path) + ", the sound so far"));
    return 0;
  }
  if (code == pc::Runtime::kHeapOverflow) Say(OutOfMemoryLine(o, make_program, stop));
  return code;
}

}  // namespace host
