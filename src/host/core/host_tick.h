// The host's own beat on the machine's clock: a timer that fires every few milliseconds of virtual
// time, whatever the display is doing, to collect the card's sound, hand keys in, keep pace with
// the real world and notice a request to stop.
#pragma once

#include <functional>

#include "pc/machine.h"

namespace host {

// Short enough that a stop lands within a frame and the audio device never waits long.
inline constexpr pc::Nanos kHostTickNs = 5'000'000;

class HostTick {
 public:
  HostTick(pc::Machine& machine, std::function<void(pc::Nanos now)> work);
  ~HostTick();
  HostTick(const HostTick&) = delete;
  HostTick& operator=(const HostTick&) = delete;

 private:
  pc::Clock& clock_;
  std::function<void(pc::Nanos)> work_;
  pc::Timer timer_;
};

}  // namespace host
