// The display's frames on their way to the run's recorders, and the frame-exact events of a
// scripted run: keys pressed as a given frame begins, the end after a given number of frames, and
// the frame from which on anything is passed on at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "host/core/scene_timeline.h"
#include "host/core/start_point.h"
#include "host/core/stop_switch.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace host {

// The key a scripted press types: the space bar.
inline constexpr std::uint8_t kScriptedKeyScan = 0x39;
inline constexpr std::uint8_t kScriptedKeyAscii = 0x20;

struct RunScript {
  std::vector<std::uint64_t> key_frames;  // a key pressed as each of these frames begins
  std::optional<std::uint64_t> stop_at_frame;
  std::optional<StartPoint> start_at;  // frames before it go to nobody
};

class FrameDispatch : public pc::FrameSink {
 public:
  // `started` runs once, as the first frame that is passed on begins; `stop_point` as every frame
  // begins, where a stop asked for (a frame limit among them) takes effect before the frame is
  // passed on.
  FrameDispatch(pc::Machine& machine, StopSwitch& stop, SceneTimeline& scenes, RunScript script,
                std::function<void(pc::Nanos time)> started, std::function<void()> stop_point);

  void Add(pc::FrameSink* sink) { sinks_.push_back(sink); }
  void Remove(pc::FrameSink* sink) { std::erase(sinks_, sink); }

  void FrameBegins(std::uint64_t number, pc::Nanos time) override;
  bool WantsPixels(std::uint64_t number) const override;
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  void FrameDoneVersioned(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                          std::span<const std::uint32_t> row_versions) override;

  std::uint64_t frames_begun() const { return frames_begun_; }
  // Every frame the display finished, passed on or not.
  std::uint64_t frames_done() const { return frames_done_; }
  bool started() const { return started_; }

 private:
  bool StartsWith(std::uint64_t number) const;

  pc::Machine& machine_;
  StopSwitch& stop_;
  SceneTimeline& scenes_;
  std::multiset<std::uint64_t> key_frames_;
  std::optional<std::uint64_t> stop_at_frame_;
  std::optional<StartPoint> start_at_;
  std::function<void(pc::Nanos)> on_start_;
  std::function<void()> stop_point_;
  bool started_ = false;
  std::vector<pc::FrameSink*> sinks_;
  std::uint64_t frames_begun_ = 0;
  std::uint64_t frames_done_ = 0;
};

}  // namespace host
