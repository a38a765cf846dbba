// The host's core (host/core/): the run, the viewer and the pacing that every front end shares,
// with no window, device or file of its own.
//
// One run of a program on a fresh machine, with the host's part around it: the scene timeline,
// the frame and sound dispatch, the host's tick, the keys typed into the PC and the point from
// which on the run is passed on. It reads no clock and touches no device or file: whoever shows
// or records the run listens to it, and keeps it to the pace of the real world at its ticks.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/core/audio_feed.h"
#include "host/core/frame_dispatch.h"
#include "host/core/host_tick.h"
#include "host/core/pc_keys.h"
#include "host/core/scene_timeline.h"
#include "host/core/start_point.h"
#include "host/core/stop_switch.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace host {

// A key the host pushed into the PC's keyboard buffer, and the host tick it did so at: typed
// again at the same tick, it lands where it landed before.
struct TypedKey {
  pc::Nanos time;
  PcKey key;
};

struct RunSettings {
  pc::MachineConfig machine;
  RunScript script;
  // Keys of an earlier run of the same program, typed again at their times.
  std::vector<TypedKey> replayed_keys;
  // What follows the program's end: the last screen held until a key is typed (a window), or for
  // a while (a video), or not at all.
  bool hold_last_screen_for_a_key = false;
  pc::Nanos hold_last_screen_for = 0;
  // Where the program's standard output and standard error (DOS handles 1 and 2) go; unset, its
  // text goes nowhere.
  pc::Dos::OutputSink standard_output;
  pc::Dos::OutputSink standard_error;
};

// Told of the run's course, on the thread that runs it.
class RunListener {
 public:
  virtual ~RunListener() = default;
  // The first frame to be passed on begins: at power-on, or at the start point.
  virtual void RunStarted(pc::Machine&, pc::Nanos) {}
  // The program has ended; the last screen may still be held.
  virtual void ProgramEnded(pc::Machine&) {}
  // At each host tick (Run::started() says whether the run is seen yet): the listener may hold
  // the machine back here, or leave the run for a while (a step function's way out).
  virtual void Tick(pc::Nanos) {}
};

class Run {
 public:
  // `stop` is the session's: a stop asked of it stops this run too.
  Run(const RunSettings& settings, const StopSwitch& stop, RunListener& listener);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  pc::Machine& machine() { return machine_; }
  FrameDispatch& frames() { return frames_; }
  AudioFeed& audio() { return audio_; }
  const SceneTimeline& scenes() const { return scenes_; }

  // The program's exit code (0 when the run was stopped before the program ended). A stop
  // leaves the program and ends here; its reason is on stop_reason().
  int Execute(pc::Program& program);

  // From any thread: typed at the next host tick.
  void TypeKey(PcKey key);
  // Every key typed into the PC so far, replayed ones among them, in order.
  std::vector<TypedKey> typed_keys();
  // From any thread: the run ends at its next tick, as if stopped, with nothing more passed on.
  void Drop() { own_stop_.Request(StopReason::kDropped); }

  StopReason stop_reason() const { return own_stop_.requested(); }
  pc::Nanos end_time() const { return end_time_; }
  // Whether the program ran to its own end; what follows (the last screen held) is no part of it.
  bool program_ended() const { return program_ended_.load(); }
  bool started() const { return frames_.started(); }

 private:
  void Started(pc::Nanos time);
  void StopPoint();
  void OnTick(pc::Nanos now);
  void ShowLastFrame();
  void HoldLastScreen();
  void CollectSound(pc::Nanos now);

  const StopSwitch& session_stop_;
  StopSwitch own_stop_;
  RunListener& listener_;
  pc::Machine machine_;
  SceneTimeline scenes_;
  FrameDispatch frames_;
  AudioFeed audio_;
  HostTick tick_;
  std::vector<TypedKey> replayed_;
  std::size_t next_replayed_ = 0;
  bool hold_for_a_key_;
  pc::Nanos hold_for_;
  std::mutex keys_mutex_;
  std::vector<PcKey> pending_keys_;
  std::vector<TypedKey> typed_;
  pc::Nanos end_time_ = 0;
  std::atomic<bool> program_ended_{false};
  bool released_ = false;  // a key was typed after the program ended
};

}  // namespace host
