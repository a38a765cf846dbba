// The machine has one slot for an observer of its bus; this hands what it sees to several.
#pragma once

#include <vector>

#include "pc/io_bus.h"

namespace host {

class TraceFanOut : public pc::IoTraceSink {
 public:
  void Add(pc::IoTraceSink* sink) { sinks_.push_back(sink); }
  // What to attach to the machine: null for none, the sink itself for one, else this.
  pc::IoTraceSink* Sink();

  void Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override;
  void RepeatedReads(pc::Nanos first_time, int width, std::uint16_t port, std::uint16_t value,
                     std::uint64_t count) override;
  void InterruptTaken(pc::Nanos time, std::uint8_t vector) override;

 private:
  std::vector<pc::IoTraceSink*> sinks_;
};

}  // namespace host
