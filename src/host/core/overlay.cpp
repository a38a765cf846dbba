#include "host/core/overlay.h"

#include <cinttypes>
#include <cstdio>

#include "host/core/viewer_keys.h"

namespace host {

std::vector<std::string> OverlayLines(const OverlayStatus& s, bool with_keys,
                                      std::span<const ViewerKey> keys) {
  std::vector<std::string> lines;
  char line[96];
  std::snprintf(line, sizeof line, "frame %" PRIu64 "  %s  %.2f s", s.frame, s.scene.c_str(),
                static_cast<double>(s.machine_time) / pc::kNanosPerSecond);
  lines.emplace_back(line);
  std::snprintf(line, sizeof line, "%.1f frames/s shown  %.2fx", s.frames_shown_per_second,
                s.speed);
  lines.emplace_back(line);
  std::string held;
  const char* muted = s.sound_device ? "muted" : "muted (no sound device)";
  for (const auto& [on, word] : {std::pair{s.paused, "paused"}, std::pair{s.muted, muted},
                                 std::pair{s.beam_view, "beam view"}}) {
    if (!on) continue;
    if (!held.empty()) held += "  ";
    held += word;
  }
  if (!held.empty()) lines.push_back(held);
  if (s.beam_view && !s.beam_routine.empty()) {
    std::snprintf(line, sizeof line, "beam at line %d: %.60s", s.beam_line, s.beam_routine.c_str());
    lines.emplace_back(line);
  }
  if (with_keys) {
    lines.emplace_back();
    const std::string table = ViewerKeyTable(keys);
    for (std::size_t start = 0; start < table.size();) {
      const std::size_t end = table.find('\n', start);
      lines.push_back(table.substr(start, end - start));
      start = end + 1;
    }
  }
  return lines;
}

std::string JumpLine(const JumpProgress& jump) {
  char line[96];
  if (jump.goal > 0) {
    std::snprintf(line, sizeof line, "going to the %s: %.1f of %.1f s", jump.to.c_str(),
                  static_cast<double>(jump.at) / pc::kNanosPerSecond,
                  static_cast<double>(jump.goal) / pc::kNanosPerSecond);
  } else {
    std::snprintf(line, sizeof line, "going to the %s: %.1f s", jump.to.c_str(),
                  static_cast<double>(jump.at) / pc::kNanosPerSecond);
  }
  return line;
}

}  // namespace host
