// Which frame the page is showing, for the line under the picture: the number, the scene and the
// machine time of the newest frame that began by the presented time.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/scene_timeline.h"
#include "pc/vga/vga.h"

namespace web {

class ShownFrames : public pc::FrameSink {
 public:
  explicit ShownFrames(const host::SceneTimeline& scenes) : scenes_(scenes) {}

  void FrameBegins(std::uint64_t number, pc::Nanos time) override;
  bool WantsPixels(std::uint64_t) const override { return false; }
  void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t>) override {}

  struct Begun {
    std::uint64_t number = 0;
    pc::Nanos time = 0;
    std::string scene;
  };
  // The newest frame begun by `presented`, or the oldest one kept.
  const Begun& At(pc::Nanos presented) const;

 private:
  // The machine runs less than a tenth of a second ahead of what is shown: a few frames.
  static constexpr std::size_t kKept = 32;
  const host::SceneTimeline& scenes_;
  std::array<Begun, kKept> begun_;
  std::uint64_t count_ = 0;
};

}  // namespace web
