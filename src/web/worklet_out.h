// The card's stream, at the host's 44100 Hz, on its way to the page's audio worklet: each chunk
// goes over as it is made, the worklet keeps the queue.
#pragma once

#include "pc/gus/gf1.h"

namespace web {

class WorkletOut : public pc::AudioSink {
 public:
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;
};

}  // namespace web
