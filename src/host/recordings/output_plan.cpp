/*
 * Turns a request into resolved targets or one refusal, in two passes. The first resolves the
 * asked paths in turn and stops at the first failure, whose reason stands in one shared error
 * string; such a refusal has contradiction false. The second compares the resolved targets in
 * pairs, by identity and by real path, and refuses with contradiction true when two outputs would
 * meet in one file. Pages already present in a range's directory join the comparison as targets of
 * their own, so another output that names one of them is caught as well.
 */
#include "host/recordings/output_plan.h"

#include <dirent.h>
#include <unistd.h>

#include "host/files/quoted_path.h"
#include "host/recordings/beam_view_pages.h"
#include "host/recordings/frame_pictures.h"
#include "host/recordings/video_export.h"

namespace host {

namespace {

std::string Naming(const OutputTarget& t) {
  return t.option + " " + QuotedPath(t.path);
}

// Used for directory requests alone, so both ends of the range are written: first 10 and last 20
// give "--beam-view 10-20:" and then the path.
std::string Naming(const BeamViewRequest& r) {
  return "--beam-view " + std::to_string(r.first) + "-" + std::to_string(r.last) + ":" +
         QuotedPath(r.path);
}

// Whether `path` is `dir` itself or a directory above it: a file there would stand where the
// directory is to be, or is to be made.
bool StandsInTheWayOf(const std::string& path, const std::string& dir) {
  // The slash test keeps siblings apart: "/out" stands above "/out/frames" because dir[4] is '/',
  // while "/out/fr" is a mere prefix, with 'a' at dir[7]. The size test comes first and keeps that
  // index inside the string.
  return path == dir ||
         (dir.size() > path.size() && dir.starts_with(path) && dir[path.size()] == '/');
}

// A file inside the frames directory under a frame's name would be one of its frames.
bool LiesAmongFrames(const OutputTarget& target, const DirectoryTarget& frames) {
  return target.kind == TargetKind::kFile && DirectoryOf(target.real_path) == frames.real_path &&
         FramesDirectory::IsFrameName(BaseOf(target.real_path));
}

// Whether `name` in a range's directory is the page of one of its frames.
bool IsPageOf(const BeamViewRequest& range, const std::string& name) {
  constexpr std::string_view kPrefix = "frame-", kSuffix = ".html";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  const std::string digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so stoull cannot throw
  // below; a name with more digits is taken as no page.
  if (digits.empty() || digits.size() > 19 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const std::uint64_t frame = std::stoull(digits);
  // Comparing with FileName accepts only the spelling the writer itself would use: a name with the
  // right number but other zero padding is a different file, which the range leaves alone.
  return frame >= range.first && frame <= range.last && BeamViewPages::FileName(frame) == name;
}

// The pages of a range that are there already, resolved as their writer will resolve them (a
// page may be a link to a file elsewhere).
bool ResolveExistingPages(const BeamViewRequest& range, const DirectoryTarget& dir,
                          std::vector<OutputTarget>& pages, std::string& error) {
  // With part of the directory still missing there is nothing to list. A directory that cannot be
  // listed counts as holding no pages too, not as a failure.
  if (!dir.missing.empty()) return true;
  DIR* listing = ::opendir(dir.real_path.c_str());
  if (listing == nullptr) return true;
  bool resolved = true;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!IsPageOf(range, name)) continue;
    auto page = ResolveOutput("--beam-view", dir.path + "/" + name, error);
    if (!page) {
      // Leaves the loop instead of returning, so that the listing is closed on this way out as
      // well.
      resolved = false;
      break;
    }
    pages.push_back(std::move(*page));
  }
  ::closedir(listing);
  return resolved;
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
  // An empty path means the output was not asked for: that succeeds and leaves `into` empty. False
  // means the reason is in `error`, and callers must resolve nothing further, or it could be
  // overwritten.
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
    if (resolved) {
      if (const auto why = FramesDirectory::WhyNotUsable(*plan.frames)) {
        error = *why;
        resolved = false;
      }
    }
  }
  // Runs parallel to plan.beam_ranges: entry r is the request behind directory r, so the two are
  // pushed together. The pointers go into the caller's request.
  std::vector<const BeamViewRequest*> range_requests;
  std::vector<OutputTarget> existing_pages;
  for (const BeamViewRequest& r : o.beam_views) {
    if (!resolved) break;
    if (r.directory) {
      auto dir = ResolveOutputDirectory("--beam-view", r.path, error);
      resolved = dir && ResolveExistingPages(r, *dir, existing_pages, error);
      if (dir) {
        plan.beam_ranges.push_back(*dir);
        range_requests.push_back(&r);
      }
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

  const auto contradiction = [&](const std::string& why) {
    refusal = {true, why};
    return std::nullopt;
  };
  for (std::size_t r = 0; r < plan.beam_ranges.size(); ++r) {
    for (std::size_t s = 0; s < r; ++s) {
      const BeamViewRequest& a = *range_requests[s];
      const BeamViewRequest& b = *range_requests[r];
      // Two ranges overlap when each begins no later than the other ends: 10-20 and 15-30 do (10
      // <= 30, 15 <= 20), 10-20 and 21-30 do not (21 > 20) and may share a directory.
      if (plan.beam_ranges[r].real_path == plan.beam_ranges[s].real_path && a.first <= b.last &&
          b.first <= a.last) {
        return contradiction(Naming(a) + " and " + Naming(b) + " would write the same pages");
      }
    }
  }
  // Holds pointers into the plan and existing_pages, so neither may grow from here on. Entries
  // below `asked` are outputs the user named; those after it are pages found on disk.
  std::vector<const OutputTarget*> all;
  for (const auto* t : {&plan.frame_log, &plan.io_trace, &plan.wav, &plan.video}) {
    if (*t) all.push_back(&**t);
  }
  for (const OutputTarget& s : plan.screenshots) all.push_back(&s);
  for (const OutputTarget& p : plan.beam_pages) all.push_back(&p);
  const std::size_t asked = all.size();
  for (const OutputTarget& p : existing_pages) all.push_back(&p);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const OutputTarget& t = *all[i];
    for (std::size_t j = 0; j < i; ++j) {
      // A character device (/dev/null, a terminal) takes what every output writes to it.
      if (t.identity == all[j]->identity && !(t.shared_device && all[j]->shared_device)) {
        return contradiction(Naming(*all[j]) + " and " + Naming(t) + " name the same file");
      }
    }
    // Pages found on disk need the identity test alone: they lie in their range's directory by
    // nature, and the name tests below would refuse them against their own range.
    if (i >= asked) continue;
    // Tested before the kind, since standard output may well be a pipe or a terminal instead of a
    // file.
    if (t.identity == IdentityOfDescriptor(STDOUT_FILENO)) plan.takes_standard_output = true;
    if (t.kind != TargetKind::kFile) continue;
    // Frames are not in `all`, so a clash with one is found by directory and name, whether or not
    // the frame exists yet.
    if (plan.frames && (LiesAmongFrames(t, *plan.frames) ||
                        StandsInTheWayOf(t.real_path, plan.frames->real_path))) {
      return contradiction(Naming(t) + " is a file that --frames " + QuotedPath(o.frames_dir) +
                           " would write");
    }
    for (std::size_t r = 0; r < plan.beam_ranges.size(); ++r) {
      const DirectoryTarget& dir = plan.beam_ranges[r];
      if ((DirectoryOf(t.real_path) == dir.real_path &&
           IsPageOf(*range_requests[r], BaseOf(t.real_path))) ||
          StandsInTheWayOf(t.real_path, dir.real_path)) {
        return contradiction(Naming(t) + " is a file that " + Naming(*range_requests[r]) +
                             " would write");
      }
    }
  }
  return plan;
}

}  // namespace host
