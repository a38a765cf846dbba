// The card's stream, at the host's 44100 Hz, on its way to the page's audio worklet, which keeps
// the queue: sent over in chunks of a few hundredths of a second, each message costing the page
// about what a chunk of sound does.
#pragma once

#include <vector>

#include "pc/gus/gf1.h"

namespace web {

class WorkletOut : public pc::AudioSink {
 public:
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;
  // Sends what is held back (before the machine waits for the listener).
  void Flush();

 private:
  std::vector<std::int16_t> held_;
};

}  // namespace web
