// What the listener hears, as virtual time: the page's audio worklet counts the frames it has
// played out of what the card sent it (not the silence of an underrun), and the page reads that
// count. Without sound (no audio device, or sound refused) the page's wall clock stands in.
#pragma once

#include "host/pacing.h"

namespace web {

class AudioClock : public host::Presentation {
 public:
  pc::Nanos Now() override;
  void Rebase(pc::Nanos t) override { base_ns_ = t; }

 private:
  pc::Nanos base_ns_ = 0;
};

}  // namespace web
