// What a run is asked to record, as the command line gave it: the files and directories to write
// and the size of the pictures in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Screenshot {
  std::uint64_t frame = 0;
  std::string path;
};

// --beam-view N:FILE, or N-M:DIR for a page per frame from N to M.
struct BeamViewRequest {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::string path;
  bool directory = false;
};

enum class VideoFormat { kMp4, kMkv, kWebm };

// The format a video file's name asks for (.mp4, .mkv, .webm, in any case), if any.
std::optional<VideoFormat> VideoFormatOf(std::string_view path);

struct RecordingRequest {
  std::string video_path;
  std::string frames_dir;
  std::string wav_path;
  std::vector<Screenshot> screenshots;
  // Stills at the machine's own frame size instead of the window's picture.
  bool raw_stills = false;
  std::string frame_log_path;
  std::string io_trace_path;
  // Each line of the I/O trace also says where in the intro's source the access was made.
  bool io_trace_places = false;
  std::vector<BeamViewRequest> beam_views;
  // The window's picture is 320N x 240N, and so are the video and the stills.
  int scale = 2;

  // Whether anything but the sound is asked for.
  bool records() const {
    return !video_path.empty() || !frames_dir.empty() || !screenshots.empty() ||
           !frame_log_path.empty() || !io_trace_path.empty() || !beam_views.empty();
  }
  // By the video file's name.
  VideoFormat video_format() const { return VideoFormatOf(video_path).value_or(VideoFormat::kMp4); }
  // The size of stills: the window's --scale, or 0 for the machine's own frames.
  int still_scale() const { return raw_stills ? 0 : scale; }
};

}  // namespace host
