// The run's sound on its way to the page's audio worklet, and the clock the page runs by. The
// machine's sound goes into the core's playout buffer, which fades on pause and mute; the page's
// script takes it out from there in chunks, as a sound device would, and sends each to the
// worklet, which plays them in order and says how many frames it has played. The page's script
// makes a smooth clock of those reports (they come in steps of the worklet's blocks), and from
// where that puts the listener in what was sent, the chunks say what has been heard of the run:
// the presentation clock.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "host/core/playout_buffer.h"
#include "host/core/presentation.h"
#include "pc/gus/gf1.h"

namespace web {

class PageSound : public pc::AudioSink, public host::Presentation {
 public:
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;

  // From the page: keeps the worklet's queue filled from what the buffer holds.
  void Pump();
  // A page that falls behind the real world keeps a longer queue, to ride out longer waits.
  void SetLongQueue(bool long_queue) { long_queue_ = long_queue; }
  // From the worklet's reports: it has played `frames` of what was sent since the last flush.
  void Played(std::uint64_t frames);
  // From the page, before each turn: how many frames of what was sent since the last flush the
  // listener has heard by the time the turn's picture is on screen.
  void HeardAt(double worklet_frames);

  pc::Nanos Now() override;
  void Rebase(pc::Nanos t) override;
  void SetPaused(bool paused) override { buffer_.SetPaused(paused); }
  void Step(pc::Nanos by) override;

  host::PlayoutBuffer& buffer() { return buffer_; }
  // What was sent on and not yet heard goes, in the buffer and in the worklet (a jump).
  void Flush();

 private:
  // A chunk sent: where it starts in what the worklet was sent, and what the buffer had played
  // before it and took for it (its frames; fewer while paused, more for a step).
  struct Sent {
    std::uint64_t first;
    std::uint64_t frames;
    std::uint64_t played_before;
    std::uint64_t played_by;
  };
  std::uint64_t HeardFrames() const;

  host::PlayoutBuffer buffer_;
  std::vector<std::int16_t> chunk_;
  std::vector<float> planar_;  // the chunk as the worklet takes it: all left, then all right
  std::deque<Sent> sent_;
  std::uint64_t sent_frames_ = 0;
  std::uint64_t worklet_played_ = 0;
  std::uint64_t worklet_heard_ = 0;
  bool long_queue_ = false;
  pc::Nanos base_ns_ = 0;
  std::uint64_t base_frames_ = 0;
  pc::Nanos last_now_ = 0;
};

}  // namespace web
