// Which scene a run is in, frame by frame. The program marks a scene as it begins; the mark takes
// effect with the next frame the display begins, so every frame belongs to exactly one scene.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace host {

class SceneTimeline : public pc::ProgramMarkSink, public pc::FrameSink {
 public:
  struct Scene {
    std::string name;
    std::uint64_t first_frame = 0;
    std::uint64_t last_frame = 0;
    pc::Nanos start_time = 0;  // when its first frame began
  };

  // Until the program's first mark, the run is in `first_scene`.
  explicit SceneTimeline(std::string_view first_scene);

  void Mark(std::string_view label, pc::Nanos time) override;
  void FrameBegins(std::uint64_t number, pc::Nanos time) override;
  void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t>) override {}

  // The scene of the frame the display is drawing (or drew last).
  std::string_view current() const { return scenes_.empty() ? pending_ : scenes_.back().name; }
  // Every scene that had a frame, in order.
  const std::vector<Scene>& scenes() const { return scenes_; }

 private:
  std::string pending_;
  std::vector<Scene> scenes_;
};

// The table --list-scenes prints: each scene with its first and last frame, the time its first
// frame began and how long it lasted, the last one until `run_end`.
std::string SceneTable(const std::vector<SceneTimeline::Scene>& scenes, pc::Nanos run_end);

}  // namespace host
