// The display's frames on their way to the run's recorders, and the frame-exact events of a
// scripted run: keys pressed as a given frame begins, the end after a given number of frames.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "host/stop_switch.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace host {

// The key a scripted press types: the space bar.
inline constexpr std::uint8_t kScriptedKeyScan = 0x39;
inline constexpr std::uint8_t kScriptedKeyAscii = 0x20;

class FrameDispatch : public pc::FrameSink {
 public:
  FrameDispatch(pc::Machine& machine, StopSwitch& stop,
                const std::vector<std::uint64_t>& key_frames,
                std::optional<std::uint64_t> stop_at_frame);

  void Add(pc::FrameSink* sink) { sinks_.push_back(sink); }
  void Remove(pc::FrameSink* sink) { std::erase(sinks_, sink); }

  void FrameBegins(std::uint64_t number, pc::Nanos time) override;
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;

  std::uint64_t frames_begun() const { return frames_begun_; }
  std::uint64_t frames_done() const { return frames_done_; }

 private:
  pc::Machine& machine_;
  StopSwitch& stop_;
  std::multiset<std::uint64_t> key_frames_;
  std::optional<std::uint64_t> stop_at_frame_;
  std::vector<pc::FrameSink*> sinks_;
  std::uint64_t frames_begun_ = 0;
  std::uint64_t frames_done_ = 0;
};

}  // namespace host
