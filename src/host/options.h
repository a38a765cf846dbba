// The command line of `latchwork`: what the user asked for, checked before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/start_point.h"
#include "host/recordings/recording_request.h"

namespace host {

// The command line's options: how to watch, what to record (RecordingRequest), the machine, the
// exports, and the debugging aids.
struct Options : RecordingRequest {
  bool fullscreen = false;
  bool headless = false;

  std::vector<std::uint64_t> key_at_frames;

  // The sound card's base port, or none for a machine without a card.
  std::optional<std::uint16_t> sound_card_port = 0x240;
  std::uint32_t memory_kb = 640;

  std::string export_module_path;
  std::string export_assets_dir;

  std::optional<StartPoint> start_at;
  // Prints the scenes of a headless run instead of recording anything.
  bool list_scenes = false;

  // Counts of the window's frames and the process's processor time, printed at the end.
  bool stats = false;

  // A debugging aid: ends the run as the beam starts this frame, as if the intro had ended.
  std::optional<std::uint64_t> stop_after_frames;

  bool exports_content() const { return !export_module_path.empty() || !export_assets_dir.empty(); }
  // Every recording implies a run without window; --wav alone does not.
  bool windowed() const { return !headless && !records() && !list_scenes; }
};

// What the command line comes to: either options to run with, or an exit right away with a text
// for standard output (help, version) or one line for standard error (a bad option).
struct ParsedCommandLine {
  std::optional<Options> options;
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

inline constexpr int kExitUsage = 2;

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace host
