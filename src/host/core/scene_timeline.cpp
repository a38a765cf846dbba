#include "host/core/scene_timeline.h"

#include <cinttypes>
#include <cstdio>

namespace host {

SceneTimeline::SceneTimeline(std::string_view first_scene) : pending_(first_scene) {}

void SceneTimeline::Mark(std::string_view label, pc::Nanos) {
  pending_ = label;
}

void SceneTimeline::FrameBegins(std::uint64_t number, pc::Nanos time) {
  if (scenes_.empty() || scenes_.back().name != pending_) {
    scenes_.push_back({pending_, number, number, time});
  }
  scenes_.back().last_frame = number;
}

std::string SceneTable(const std::vector<SceneTimeline::Scene>& scenes, pc::Nanos run_end) {
  std::string table = "scene      first frame  last frame  start (s)  length (s)\n";
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const SceneTimeline::Scene& s = scenes[i];
    const pc::Nanos end = i + 1 < scenes.size() ? scenes[i + 1].start_time : run_end;
    char line[128];
    std::snprintf(line, sizeof line, "%-10s %11" PRIu64 " %11" PRIu64 " %10.3f %11.3f\n",
                  s.name.c_str(), s.first_frame, s.last_frame, s.start_time / 1e9,
                  (end - s.start_time) / 1e9);
    table += line;
  }
  return table;
}

}  // namespace host
