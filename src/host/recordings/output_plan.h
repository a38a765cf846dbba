// Every output a run was asked for, looked at before anything is made: what each path names,
// whether the run can write it, and whether two of them name the same file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/files/output_target.h"
#include "host/recordings/recording_request.h"

namespace host {

struct OutputPlan {
  std::optional<OutputTarget> frame_log;
  std::optional<OutputTarget> io_trace;
  std::optional<OutputTarget> wav;
  std::optional<OutputTarget> video;
  std::vector<OutputTarget> screenshots;  // in the order of RecordingRequest::screenshots
  std::optional<DirectoryTarget> frames;
  // --beam-view: a file for each single frame, a directory for each range, in the order asked.
  std::vector<OutputTarget> beam_pages;
  std::vector<DirectoryTarget> beam_ranges;
  // One of the outputs is this process's own standard output, which the program's text would
  // then spoil.
  bool takes_standard_output = false;
};

// Why the run cannot be made: the environment cannot serve it (no ffmpeg, a path that cannot be
// written), or the command line contradicts itself (two outputs naming one file).
struct PlanRefusal {
  bool contradiction = false;
  std::string message;  // one line
};

// The plan, or why there is none.
std::optional<OutputPlan> PlanOutputs(const RecordingRequest& request, PlanRefusal& refusal);

}  // namespace host
