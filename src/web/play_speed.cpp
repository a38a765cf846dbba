#include "web/play_speed.h"

#include <algorithm>

namespace web {

void PlaySpeed::Sample(double now_ms, std::uint64_t pictures, pc::Nanos shown, bool playing) {
  if (since_ms_ < 0 || shown < shown_) Restart(now_ms, pictures, shown);
  counting_ = counting_ && playing;
  const double span = now_ms - since_ms_;
  if (span < kSpanMs) return;
  pictures_per_second_ = static_cast<double>(pictures - pictures_) * 1000 / span;
  if (counting_) {
    speed_ = static_cast<double>(shown - shown_) / (span * 1e6);
    Judge();
  }
  Restart(now_ms, pictures, shown);
}

void PlaySpeed::Restart(double now_ms, std::uint64_t pictures, pc::Nanos shown) {
  since_ms_ = now_ms;
  pictures_ = pictures;
  shown_ = shown;
  counting_ = true;
}

void PlaySpeed::Judge() {
  if (settling_) {
    settling_ = false;
    return;
  }
  const int every = picture_every_;
  if (speed_ < kBehindBelow) {
    good_spans_ = 0;
    if (++slow_spans_ >= kSlowSpans) {
      slow_spans_ = 0;
      speed_behind_ = speed_;
      picture_every_ = std::min(picture_every_ + 1, kMostEvery);
    }
  } else {
    slow_spans_ = 0;
    if (speed_ >= kKeepingUpFrom && picture_every_ > 1 && ++good_spans_ >= kGoodSpans) {
      good_spans_ = 0;
      --picture_every_;
    }
  }
  settling_ = picture_every_ != every;
}

}  // namespace web
