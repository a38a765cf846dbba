#include "host/recordings/output_plan.h"

#include <unistd.h>

#include "host/recordings/frame_pictures.h"
#include "host/recordings/video_export.h"

namespace host {

namespace {

// A file inside the frames directory under a frame's name would be one of its frames.
bool LiesAmongFrames(const OutputTarget& target, const DirectoryTarget& frames) {
  return target.kind == TargetKind::kFile && DirectoryOf(target.real_path) == frames.real_path &&
         FramesDirectory::IsFrameName(BaseOf(target.real_path));
}

std::string Naming(const OutputTarget& t) {
  return t.option + " " + t.path;
}

}  // namespace

std::optional<OutputPlan> PlanOutputs(const RecordingRequest& o, PlanRefusal& refusal) {
  // The encoder is looked for first: it is the one thing no path can make up for.
  if (!o.video_path.empty() && FindOnPath("ffmpeg").empty()) {
    refusal = {false,
               "--video needs the ffmpeg program, and there is none on PATH (Debian package "
               "ffmpeg)"};
    return std::nullopt;
  }
  OutputPlan plan;
  std::string error;
  const auto resolve = [&](const char* option, const std::string& path,
                           std::optional<OutputTarget>& into) {
    if (path.empty()) return true;
    into = ResolveOutput(option, path, error);
    return into.has_value();
  };
  bool resolved = resolve("--frame-log", o.frame_log_path, plan.frame_log) &&
                  resolve("--io-trace", o.io_trace_path, plan.io_trace) &&
                  resolve("--wav", o.wav_path, plan.wav) &&
                  resolve("--video", o.video_path, plan.video);
  for (const Screenshot& s : o.screenshots) {
    if (!resolved) break;
    std::optional<OutputTarget> shot;
    resolved = resolve("--screenshot", s.path, shot);
    if (shot) plan.screenshots.push_back(*shot);
  }
  if (resolved && !o.frames_dir.empty()) {
    plan.frames = ResolveOutputDirectory("--frames", o.frames_dir, error);
    resolved = plan.frames.has_value();
  }
  for (const BeamViewRequest& r : o.beam_views) {
    if (!resolved) break;
    if (r.directory) {
      auto dir = ResolveOutputDirectory("--beam-view", r.path, error);
      resolved = dir.has_value();
      if (dir) plan.beam_ranges.push_back(*dir);
    } else {
      std::optional<OutputTarget> page;
      resolved = resolve("--beam-view", r.path, page);
      if (page) plan.beam_pages.push_back(*page);
    }
  }
  if (!resolved) {
    refusal = {false, error};
    return std::nullopt;
  }

  std::vector<const OutputTarget*> all;
  for (const auto* t : {&plan.frame_log, &plan.io_trace, &plan.wav, &plan.video}) {
    if (*t) all.push_back(&**t);
  }
  for (const OutputTarget& s : plan.screenshots) all.push_back(&s);
  for (const OutputTarget& p : plan.beam_pages) all.push_back(&p);
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (all[i]->identity == all[j]->identity) {
        refusal = {true, Naming(*all[j]) + " and " + Naming(*all[i]) + " name the same file"};
        return std::nullopt;
      }
    }
    if (plan.frames &&
        (LiesAmongFrames(*all[i], *plan.frames) || all[i]->real_path == plan.frames->real_path)) {
      refusal = {true,
                 Naming(*all[i]) + " is a file that --frames " + o.frames_dir + " would write"};
      return std::nullopt;
    }
    if (all[i]->identity == IdentityOfDescriptor(STDOUT_FILENO)) plan.takes_standard_output = true;
  }
  return plan;
}

}  // namespace host
