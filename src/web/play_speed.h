// How the run keeps up with the real world, span by span of about a second: the pictures put up a
// second, the machine's time against the real one, and whether the machine has fallen behind it,
// in which case the canvas gets fewer pictures (one frame in two, three or four) so that the
// sound, which paces everything, stays whole.
#pragma once

#include <cstdint>

#include "pc/clock.h"

namespace web {

class PlaySpeed {
 public:
  // At each turn of the page: pictures made so far and the machine time of the frame on screen.
  // `playing`: the run is seen, not paused and not on its way to a jump's landing; a span with a
  // turn that is not playing does not count.
  void Sample(double now_ms, std::uint64_t pictures, pc::Nanos shown, bool playing);

  double pictures_per_second() const { return pictures_per_second_; }
  // Machine time over real time in the last span that counted.
  double speed() const { return speed_; }
  bool behind() const { return picture_every_ > 1; }
  // The speed the machine fell behind at.
  double speed_behind() const { return speed_behind_; }
  int picture_every() const { return picture_every_; }

 private:
  static constexpr double kSpanMs = 1000;
  static constexpr double kBehindBelow = 0.95;
  static constexpr double kKeepingUpFrom = 0.99;
  // Fewer pictures after two slow spans in a row; more again after ten good ones.
  static constexpr int kSlowSpans = 2;
  static constexpr int kGoodSpans = 10;
  static constexpr int kMostEvery = 4;

  void Restart(double now_ms, std::uint64_t pictures, pc::Nanos shown);
  void Judge();

  double since_ms_ = -1;
  std::uint64_t pictures_ = 0;
  pc::Nanos shown_ = 0;
  bool counting_ = true;
  double pictures_per_second_ = 0;
  double speed_ = 0;
  double speed_behind_ = 0;
  int slow_spans_ = 0;
  int good_spans_ = 0;
  // After a change of the pictures' share the machine catches up or fills its longer lead: the
  // next span says nothing of its speed.
  bool settling_ = false;
  int picture_every_ = 1;
};

}  // namespace web
