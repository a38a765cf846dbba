// The recordings room (host/recordings/): everything a run writes, each output a Recording fed
// from the run's frames, sound and port accesses, on the files room's pending files.
//
// Everything a run was asked to write, opened before the run starts and fed from the machine's
// frame and sound feeds. At the end either every output gets its name, together, or none does
// and nothing of them is left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/core/audio_feed.h"
#include "host/core/frame_dispatch.h"
#include "host/core/stop_switch.h"
#include "host/recordings/beam_view_pages.h"
#include "host/recordings/frame_log.h"
#include "host/recordings/frame_pictures.h"
#include "host/recordings/io_trace.h"
#include "host/recordings/output_plan.h"
#include "host/recordings/recording_request.h"
#include "host/recordings/trace_fan_out.h"
#include "host/recordings/video_export.h"
#include "host/recordings/wav_writer.h"

namespace host {

class Recordings {
 public:
  // Waits on the outputs (a pipe's reader, the encoder) give up once `stop` abandons the run; an
  // output that can no longer be made asks `stop` to end it.
  explicit Recordings(StopSwitch& stop) : stop_(stop) {}

  // On failure nothing is left behind and `error` says why in one line, a system that has no
  // memory or thread to give among the failures. `expected_frames` (0 if not known) is how long
  // the video's progress takes the run to be.
  bool Open(const OutputPlan& plan, const RecordingRequest& request, std::uint64_t expected_frames,
            std::string& error);
  void Connect(FrameDispatch& frames, AudioFeed& audio, const SceneTimeline& scenes);
  // The run reached the point from which it is recorded.
  void Started(pc::Machine& machine);
  // The program has ended: every recording but the video stops being fed, so logs and exports end
  // where the program does while the video goes on showing the last screen.
  void EndWithProgram(pc::Machine& machine, FrameDispatch& frames, AudioFeed& audio);
  bool has_video() const { return video_ != nullptr; }
  // Completes every recording; none carries its name yet. The first failure is reported.
  bool Finish(std::string& error);
  // Gives every recording its name at once, with the stop signals held off until it is done;
  // false without a word in `error` when the run has been abandoned meanwhile.
  bool Commit(std::string& error);
  // Drops every recording and what it wrote.
  void Abandon();

 private:
  bool OpenEach(const OutputPlan& plan, const RecordingRequest& request,
                std::uint64_t expected_frames, std::string& error);
  std::vector<Recording*> All();

  StopSwitch& stop_;
  std::unique_ptr<FrameLog> frame_log_;
  std::unique_ptr<IoTrace> io_trace_;
  bool io_trace_places_ = false;
  std::unique_ptr<WavWriter> wav_;
  std::unique_ptr<FramesDirectory> frames_;
  // Without a video, whose own progress says as much, the frames say how far they have come.
  std::unique_ptr<FrameProgress> frames_progress_;
  std::unique_ptr<Screenshots> screenshots_;
  std::unique_ptr<VideoExport> video_;
  std::unique_ptr<BeamViewPages> beam_views_;
  TraceFanOut traces_;
};

}  // namespace host
