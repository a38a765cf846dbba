#include "host/window_session.h"

#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "host/core/beam_view/beam_picture.h"
#include "host/core/beam_view/beam_routines.h"
#include "host/core/beam_view/frame_collector.h"
#include "host/core/frame_slot.h"
#include "host/core/viewer.h"
#include "host/recordings/recording_listener.h"
#include "host/window/audio_out.h"
#include "host/window/display_loss.h"
#include "host/window/thread_context.h"

namespace host {

namespace {

// After the program ends, the window stays until what was sent on has been heard, but no longer.
constexpr auto kLongestDrain = std::chrono::milliseconds(500);
// How long one turn of the window's loop runs a jump's run-up, slice after slice: a jump lands at
// the machine's own speed and the window still answers its keys many times a second.
constexpr auto kUnseenTurn = std::chrono::milliseconds(20);

void Say(const std::string& line) {
  std::fprintf(stderr, "latchwork: %s\n", line.c_str());
}

// The window's side of the viewer: each run the viewer makes is shown in the window, heard on
// the sound device and recorded; the window's keys and commands go to the viewer.
class WindowRun : public ViewerFrontEnd, public RunControl {
 public:
  WindowRun(Recordings& recordings, FrameSlot& frames, AudioOut* audio)
      : recordings_(recordings), frames_(frames), audio_(audio) {}

  void Attach(Viewer& viewer) { viewer_ = &viewer; }
  bool over() const { return over_; }
  // The program's text reaches standard output once: a run made again after the program had
  // ended (a jump back from the end screen) writes it again, unseen.
  pc::Dos::OutputSink UntilTheFirstEnd(pc::Dos::OutputSink to) {
    return [this, to = std::move(to)](std::span<const std::uint8_t> bytes) {
      if (to && !program_ended_once_) to(bytes);
    };
  }

  void Connect(Run& run) override {
    run_ = &run;
    if (beam_view_) WatchBeam(run);
    frames_.WatchScenes(&run.scenes());
    run.frames().Add(&frames_);
    if (audio_) run.audio().Add(audio_);
    recordings_.Connect(run);
  }
  void Dropped() override {
    collector_.reset();  // its run is gone
    frames_.Clear();
    if (audio_) audio_->Flush();
  }
  void RunStarted(pc::Machine& machine, pc::Nanos time) override {
    recordings_.RunStarted(machine, time);
  }
  void ProgramEnded(pc::Machine& machine) override {
    program_ended_once_ = true;
    recordings_.ProgramEnded(machine);
  }

  void Advance() override {
    const auto turn_ends = std::chrono::steady_clock::now() + kUnseenTurn;
    do {
      if (over_) return;
      over_ = !viewer_->Advance();
    } while (!viewer_->run().started() && std::chrono::steady_clock::now() < turn_ends);
  }
  void Command(ViewerCommand command, const ShownFrame& shown) override {
    if (command == ViewerCommand::kBeamView) {
      beam_view_ = !beam_view_;
      if (beam_view_) {
        WatchBeam(*run_);
      } else {
        StopWatchingBeam(*run_);
      }
      return;
    }
    viewer_->Command(command, {shown.number, shown.time});
    over_ = false;
  }
  const BeamPicture* beam_picture() const override {
    return beam_view_ && beam_pictures_ > 0 ? &beam_picture_ : nullptr;
  }
  std::uint64_t beam_pictures() const override { return beam_pictures_; }
  BeamNow beam_now() const override {
    if (!beam_view_ || !run_) return {};
    pc::Machine& machine = run_->machine();
    const int line = machine.vga().BeamAt(machine.clock().now()).line;
    return {line, beam_routines_.Near(line)};
  }
  void TypeKey(PcKey key) override { viewer_->TypeKey(key); }
  bool paused() const override { return viewer_->paused(); }
  bool muted() const override { return viewer_->muted(); }
  bool sound_device() const override { return viewer_->sound_device(); }
  std::optional<JumpProgress> jump() override { return viewer_->jump(); }

 private:
  // Every frame from now on, as the beam view's pages see it; drawn as it is handed over (a
  // frame late, once its last access is known), on the machine's turn.
  void WatchBeam(Run& run) {
    collector_ = std::make_unique<FrameCollector>([](std::uint64_t) { return true; },
                                                  [this](FrameView& view) {
                                                    beam_picture_ = DrawBeamPicture(view);
                                                    beam_routines_ = BeamRoutines(view);
                                                    ++beam_pictures_;
                                                  });
    collector_->WatchScenes(&run.scenes());
    collector_->Connect(run.machine());
    run.machine().SetIoTrace(collector_.get());
    run.frames().Add(collector_.get());
  }
  void StopWatchingBeam(Run& run) {
    if (!collector_) return;
    run.machine().SetIoTrace(nullptr);
    run.frames().Remove(collector_.get());
    collector_.reset();
  }

  RecordingListener recordings_;
  FrameSlot& frames_;
  AudioOut* audio_;
  Viewer* viewer_ = nullptr;
  Run* run_ = nullptr;
  bool over_ = false;
  bool beam_view_ = false;
  bool program_ended_once_ = false;
  std::unique_ptr<FrameCollector> collector_;
  BeamPicture beam_picture_;
  BeamRoutines beam_routines_;
  std::uint64_t beam_pictures_ = 0;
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

}  // namespace

int RunInWindow(std::unique_ptr<Window> window, const Options& o, const RunSettings& settings,
                const ProgramFactory& make_program, StopSwitch& stop, Recordings& recordings,
                const SessionHooks& hooks, RunOutcome& outcome) {
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessCpuSeconds();
  std::string why;
  std::unique_ptr<AudioOut> audio = AudioOut::Open(why);
  if (!audio) {
    Say("no sound device (" + why +
        "): playing without sound (SDL_AUDIODRIVER=dummy plays silently without looking for one; "
        "--headless runs without window and sound)");
  }
  WallClockPresentation wall_clock;
  Presentation& presentation = audio ? static_cast<Presentation&>(*audio) : wall_clock;
  FrameSlot frames;
  WindowRun front_end(recordings, frames, audio.get());
  RunSettings window_settings = settings;
  window_settings.standard_output = front_end.UntilTheFirstEnd(settings.standard_output);
  auto viewer =
      std::make_unique<Viewer>(window_settings, make_program, &ThreadContext::Make, stop,
                               presentation, audio ? &audio->buffer() : nullptr, front_end);
  front_end.Attach(*viewer);

  // A broken connection to the display is answered from inside Xlib, where nothing may return
  // into the renderer: the outputs go, and the process ends right there (the machine's thread,
  // parked between two slices, goes with it).
  const ConnectionLossHandler on_connection_lost([&] {
    stop.Request(StopReason::kDisplayLost);
    recordings.Abandon();
    Say(kDisplayLostLine);
    std::_Exit(kExitFailure);
  });
  std::chrono::steady_clock::time_point over_at{};
  const auto finished = [&] {
    if (!front_end.over()) return false;
    if (stop.abandoned()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (over_at == std::chrono::steady_clock::time_point{}) over_at = now;
    return presentation.Now() >= viewer->stepped().run().end_time() ||
           now - over_at > kLongestDrain;
  };
  std::uint64_t last_shown = 0;
  const auto shown = [&](const ShownFrame& frame, const std::vector<std::uint8_t>& picture) {
    last_shown = frame.number;
    if (hooks.frame_shown) hooks.frame_shown(frame, picture);
  };
  switch (window->Run(frames, presentation, front_end, finished,
                      {hooks.window_opened, shown, hooks.window_turned})) {
    case WindowEnd::kQuit:
    case WindowEnd::kClosed:
      // On the last screen, the usual way out: the run is complete. Before it, the run stops
      // where it is and keeps what it recorded.
      stop.Request(viewer->run().program_ended() ? StopReason::kLastScreenClosed
                                                 : StopReason::kQuit);
      break;
    case WindowEnd::kDisplayLost:
      stop.Request(StopReason::kDisplayLost);
      break;
    case WindowEnd::kFinished:
      break;
  }
  Run& run = viewer->run();
  outcome = {run.program_ended(), run.started(), last_shown};
  const int code = viewer->stepped().exit_code();
  const std::exception_ptr failure = viewer->stepped().failure();
  viewer.reset();  // a run that has not ended unwinds here
  const WindowStats window_stats = window->stats();
  // Still under the handler: a display that breaks while the window closes ends the run cleanly.
  window.reset();
  if (failure) std::rethrow_exception(failure);
  if (o.stats) {
    SayStats(window_stats, audio.get(), ProcessCpuSeconds() - cpu_start,
             std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count());
  }
  return code;
}

}  // namespace host
