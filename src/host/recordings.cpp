#include "host/recordings.h"

namespace host {

bool Recordings::Open(const Options& o, std::string& error) {
  // The encoder is looked for first: its absence must not leave a file of the others behind.
  if (!o.video_path.empty() && FindOnPath("ffmpeg").empty()) {
    error = "--video needs the ffmpeg program, and there is none on PATH (Debian package ffmpeg)";
    return false;
  }
  const bool opened =
      (o.frame_log_path.empty() || (frame_log_ = FrameLog::Create(o.frame_log_path, error))) &&
      (o.io_trace_path.empty() || (io_trace_ = IoTrace::Create(o.io_trace_path, error))) &&
      (o.wav_path.empty() || (wav_ = WavWriter::Create(o.wav_path, kAudioRateHz, error))) &&
      (o.frames_dir.empty() ||
       (frames_ = FramesDirectory::Create(o.frames_dir, o.still_scale(), error))) &&
      (o.screenshots.empty() ||
       (screenshots_ = Screenshots::Create(o.screenshots, o.still_scale(), error))) &&
      (o.beam_views.empty() || (beam_views_ = BeamViewPages::Create(o.beam_views, error))) &&
      (o.video_path.empty() ||
       (video_ = VideoExport::Start(o.video_path, o.video_format(), o.scale,
                                    o.stop_after_frames.value_or(0), error)));
  if (!opened) Abandon();
  return opened;
}

void Recordings::Connect(FrameDispatch& frames, AudioFeed& audio, const SceneTimeline& scenes) {
  if (frame_log_) frame_log_->WatchScenes(&scenes);
  for (pc::FrameSink* sink : std::initializer_list<pc::FrameSink*>{
           frame_log_.get(), frames_.get(), screenshots_.get(), video_.get()}) {
    if (sink) frames.Add(sink);
  }
  if (wav_) audio.Add(wav_.get());
  if (video_) audio.Add(video_.get());
  if (beam_views_) {
    beam_views_->collector().WatchScenes(&scenes);
    frames.Add(&beam_views_->collector());
  }
}

void Recordings::Started(pc::Machine& machine) {
  if (io_trace_) traces_.Add(io_trace_.get());
  if (beam_views_) {
    beam_views_->collector().Connect(machine);
    traces_.Add(&beam_views_->collector());
  }
  machine.SetIoTrace(traces_.Sink());
}

void Recordings::EndWithProgram(pc::Machine& machine, FrameDispatch& frames, AudioFeed& audio) {
  for (pc::FrameSink* sink :
       std::initializer_list<pc::FrameSink*>{frame_log_.get(), frames_.get(), screenshots_.get()}) {
    if (sink) frames.Remove(sink);
  }
  if (wav_) audio.Remove(wav_.get());
  if (beam_views_) {
    beam_views_->collector().RunEnded(machine.clock().now());
    frames.Remove(&beam_views_->collector());
  }
  if (traces_.Sink()) machine.SetIoTrace(nullptr);
}

std::vector<Recording*> Recordings::All() {
  std::vector<Recording*> all;
  for (Recording* r : std::initializer_list<Recording*>{
           frame_log_.get(), io_trace_.get(), wav_.get(), frames_.get(), screenshots_.get(),
           video_.get(), beam_views_.get()}) {
    if (r) all.push_back(r);
  }
  return all;
}

bool Recordings::Finish(std::string& error) {
  bool all_done = true;
  for (Recording* r : All()) {
    std::string why;
    if (!r->Finish(why) && all_done) {
      error = why;
      all_done = false;
    }
  }
  return all_done;
}

void Recordings::Abandon() {
  beam_views_.reset();
  video_.reset();
  screenshots_.reset();
  frames_.reset();
  wav_.reset();
  io_trace_.reset();
  frame_log_.reset();
}

}  // namespace host
