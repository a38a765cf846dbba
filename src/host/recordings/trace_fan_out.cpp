/*
 * Passes each bus event on, within the same call, to the registered sinks in the order they were
 * added. The sinks are held as bare pointers, so each must outlive the last event.
 */
#include "host/recordings/trace_fan_out.h"

namespace host {

pc::IoTraceSink* TraceFanOut::Sink() {
  if (sinks_.empty()) return nullptr;
  // A null or lone-sink answer goes stale when another sink is added.
  return sinks_.size() == 1 ? sinks_.front() : this;
}

void TraceFanOut::Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
                         std::uint16_t value) {
  for (pc::IoTraceSink* sink : sinks_) sink->Access(time, dir, width, port, value);
}

void TraceFanOut::RepeatedReads(pc::Nanos first_time, int width, std::uint16_t port,
                                std::uint16_t value, std::uint64_t count) {
  for (pc::IoTraceSink* sink : sinks_) sink->RepeatedReads(first_time, width, port, value, count);
}

void TraceFanOut::InterruptTaken(pc::Nanos time, std::uint8_t vector) {
  for (pc::IoTraceSink* sink : sinks_) sink->InterruptTaken(time, vector);
}

}  // namespace host
