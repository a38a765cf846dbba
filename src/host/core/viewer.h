// The viewer's run: the intro played at the pace of a presentation clock, with the viewer's
// commands (pause, step, mute, jumps between scenes, back to power-on) and the keys typed into
// the PC. A jump runs the machine again from power-on, unseen, to the frame it lands on, with the
// keys typed so far typed again at the same machine times: the run it lands in is the one that
// was being watched. The front end calls Advance from its own loop; nothing here blocks or waits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/core/playout_buffer.h"
#include "host/core/presentation.h"
#include "host/core/stepped_run.h"
#include "host/core/viewer_keys.h"

namespace host {

// What the front end does for each run the viewer makes, on the thread that calls the viewer
// (the presentation has been rebased to a run's start when RunStarted reaches it).
class ViewerFrontEnd : public RunListener {
 public:
  // A new run, not yet started: its frames and sound go where the front end shows and keeps
  // them.
  virtual void Connect(Run& run) = 0;
  // The run before it is given up: what it had sent on and was not yet shown or heard goes.
  virtual void Dropped() = 0;
};

// Where a jump is going, while its run goes there unseen.
struct JumpProgress {
  std::string to;      // the scene it lands on
  pc::Nanos at = 0;    // the machine time the run has come to
  pc::Nanos goal = 0;  // where it lands, 0 while that is not known (a scene not reached before)
};

// The frame the front end has on screen, which the jumps count from.
struct ShownPosition {
  std::uint64_t frame = 0;
  pc::Nanos time = 0;
};

class Viewer : private RunListener {
 public:
  // A scene that began less than this before the frame shown is left for the one before it by
  // "previous", as a music player's previous goes to the track before in its first seconds.
  static constexpr pc::Nanos kPreviousWithinNs = 2 * pc::kNanosPerSecond;

  // `settings` as for a run from power-on (or from --start-at); `sound` may be null.
  Viewer(RunSettings settings, ProgramFactory make_program, ProgramContextFactory make_context,
         const StopSwitch& stop, Presentation& presentation, PlayoutBuffer* sound,
         ViewerFrontEnd& front_end);

  // Runs the machine as far as the presentation clock allows (its lead ahead of what is shown).
  // False once the run is over.
  bool Advance();
  // A front end that falls behind the real world keeps more sound in hand (kLeadNs by default).
  void SetLead(pc::Nanos lead) { lead_ = lead; }

  // Pause, step, mute, the jumps; the other commands are the front end's own.
  void Command(ViewerCommand command, const ShownPosition& shown);
  // To any frame (a point on a page's timeline), as the scene jumps go: a run made again from
  // power-on, with the keys typed before that frame typed again.
  void JumpToFrame(std::uint64_t frame);
  void TypeKey(PcKey key);

  bool paused() const { return paused_; }
  // Muting is the viewer's own state, so that a front end without a sound device can say so.
  bool muted() const { return muted_; }
  bool sound_device() const { return sound_ != nullptr; }
  // While a jump's run has not reached where it lands.
  std::optional<JumpProgress> jump();
  Run& run() { return current_->run(); }
  SteppedRun& stepped() { return *current_; }
  // How many times the run was made again for a jump.
  std::uint64_t jumps() const { return jumps_; }

 private:
  // Where a jump lands (no start point: power-on), and the keys that are typed again: those
  // typed before the machine time where it lands.
  struct Jump {
    std::optional<StartPoint> start;
    pc::Nanos keys_before = 0;
    std::string to;          // the scene it lands on
    pc::Nanos lands_at = 0;  // 0 when not known
  };
  // None: nowhere to go (past the last scene).
  std::optional<Jump> Target(ViewerCommand command, const ShownPosition& shown);
  void JumpTo(const Jump& jump);
  // When `frame` began, as far as this run has gone; a frame it has not reached comes after every
  // key typed so far.
  pc::Nanos FrameBeginTime(std::uint64_t frame);
  void MakeRun(const std::optional<StartPoint>& start, std::vector<TypedKey> keys);
  RunListener& listener() { return *this; }
  // The presentation goes on from where each run begins to be seen.
  void RunStarted(pc::Machine& machine, pc::Nanos time) override;
  void ProgramEnded(pc::Machine& machine) override { front_end_.ProgramEnded(machine); }
  void Tick(pc::Nanos now) override { front_end_.Tick(now); }

  RunSettings settings_;
  ProgramFactory make_program_;
  ProgramContextFactory make_context_;
  const StopSwitch& stop_;
  Presentation& presentation_;
  PlayoutBuffer* sound_;
  ViewerFrontEnd& front_end_;
  std::unique_ptr<SteppedRun> current_;
  bool paused_ = false;
  bool muted_ = false;
  pc::Nanos lead_ = kLeadNs;
  std::uint64_t jumps_ = 0;
  std::optional<Jump> going_;  // the jump whose run has not landed yet
};

}  // namespace host
