#include "web/audio_clock.h"

#include <emscripten.h>

namespace web {

namespace {

// In nanoseconds since the run's sound began, as the page's script keeps it.
EM_JS(double, PresentedNanos, (), { return Module.latchworkPage.presentedNanos(); });

}  // namespace

pc::Nanos AudioClock::Now() {
  return base_ns_ + static_cast<pc::Nanos>(PresentedNanos());
}

}  // namespace web
