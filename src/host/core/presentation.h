// Keeping the machine, which could run many times faster, at the pace of the real world: it may
// run only a little ahead of what is being presented, and what is presented is set by the audio
// device's consumption (or, without one, by the wall clock), so picture and sound never drift.
// A front end tells the run how far it may go by this clock; the run never reads a clock itself.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "pc/clock.h"

namespace host {

// The virtual time of what the user hears and sees right now.
class Presentation {
 public:
  virtual ~Presentation() = default;
  virtual pc::Nanos Now() = 0;
  // What is presented from now on begins at virtual time `t` (a run that starts part way in).
  virtual void Rebase(pc::Nanos t) = 0;
  // A paused presentation stands still, and so, held back by it, does the machine.
  virtual void SetPaused(bool paused) = 0;
  // While paused: moves on by `by` at once (one frame, for a step).
  virtual void Step(pc::Nanos by) = 0;
};

class WallClockPresentation : public Presentation {
 public:
  pc::Nanos Now() override;
  void Rebase(pc::Nanos t) override;
  void SetPaused(bool paused) override;
  void Step(pc::Nanos by) override;

 private:
  pc::Nanos NowLocked(std::chrono::steady_clock::time_point now);

  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> start_;
  std::optional<pc::Nanos> paused_at_;
};

// How far the machine may run ahead: enough sound in hand to ride out a busy moment of the host.
inline constexpr pc::Nanos kLeadNs = 80'000'000;

}  // namespace host
