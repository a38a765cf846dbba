/*
 * Opens, feeds, completes and names a run's outputs as one group. Open creates just what the plan
 * holds, so a null pointer means not asked for, and the later steps skip it. Connect hooks outputs
 * to frames and sound, Started to port accesses, and EndWithProgram unhooks all but the video.
 * Finish must then succeed before Commit, which publishes without finishing anything itself. The
 * shared stop_ cuts both short once the run is abandoned.
 */
#include "host/recordings/recordings.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "host/files/quoted_path.h"
#include "host/files/signal_watch.h"

namespace host {

bool Recordings::Open(const OutputPlan& plan, const RecordingRequest& o,
                      std::uint64_t expected_frames, std::string& error) {
  bool opened = false;
  try {
    opened = OpenEach(plan, o, expected_frames, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory while setting up the recordings";
  } catch (const std::system_error& e) {
    // What std::thread says when the system has no thread to give (ulimit -v, -u).
    error = std::string("cannot set up the recordings: ") + e.code().message();
  }
  // Reached after a caught exception too, with `opened` still false, so the outputs opened before
  // the failure are dropped.
  if (!opened) Abandon();
  return opened;
}

bool Recordings::OpenEach(const OutputPlan& plan, const RecordingRequest& o,
                          std::uint64_t expected_frames, std::string& error) {
  const auto open = [&](const std::optional<OutputTarget>& target) {
    return PendingFile::Open(*target, &stop_, error);
  };
  // Each clause holds when its output was not asked for or has been created; the first failure
  // stops the chain. The lambda dereferences its target, so it may be called only behind the test
  // for an empty one.
  bool opened =
      (!plan.frame_log || (frame_log_ = FrameLog::Create(open(plan.frame_log)))) &&
      (!plan.io_trace || (io_trace_ = IoTrace::Create(open(plan.io_trace)))) &&
      (!plan.wav || (wav_ = WavWriter::Create(open(plan.wav), kAudioRateHz))) &&
      (!plan.frames || (frames_ = FramesDirectory::Create(*plan.frames, o.still_scale(), error)));
  io_trace_places_ = o.io_trace_places;
  if (opened && plan.frames && !plan.video) {
    frames_progress_ = std::make_unique<FrameProgress>(
        "writing the frames into " + QuotedPath(o.frames_dir), expected_frames);
  }
  if (opened && !plan.screenshots.empty()) {
    std::vector<Screenshots::Wanted> wanted;
    for (std::size_t i = 0; opened && i < plan.screenshots.size(); ++i) {
      auto file = PendingFile::Open(plan.screenshots[i], &stop_, error);
      opened = file != nullptr;
      // Target i and request i belong together: the plan gives the file, the request the frame
      // number.
      if (file) wanted.push_back({o.screenshots[i].frame, std::move(file)});
    }
    if (opened) screenshots_ = std::make_unique<Screenshots>(std::move(wanted), o.still_scale());
  }
  opened = opened && ((plan.beam_pages.empty() && plan.beam_ranges.empty()) ||
                      (beam_views_ = BeamViewPages::Create(plan.beam_pages, plan.beam_ranges,
                                                           o.beam_views, stop_, error)));
  // Comes last, so the video export is started only when every other output is open.
  return opened &&
         (!plan.video || (video_ = VideoExport::Start(*plan.video, o.video_format(), o.scale,
                                                      expected_frames, stop_, error)));
}

void Recordings::Connect(FrameDispatch& frames, AudioFeed& audio, const SceneTimeline& scenes) {
  if (frame_log_) frame_log_->WatchScenes(&scenes);
  for (pc::FrameSink* sink : std::initializer_list<pc::FrameSink*>{
           frame_log_.get(), frames_.get(), frames_progress_.get(), screenshots_.get(),
           video_.get()}) {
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
  if (io_trace_) {
    // Set before the trace receives any access, so that its first line has a place as well.
    if (io_trace_places_) io_trace_->ShowPlaces(&machine.places());
    traces_.Add(io_trace_.get());
  }
  if (beam_views_) {
    beam_views_->collector().Connect(machine);
    traces_.Add(&beam_views_->collector());
  }
  // Installed after both possible listeners have been added to the fan-out.
  machine.SetIoTrace(traces_.Sink());
}

void Recordings::EndWithProgram(pc::Machine& machine, FrameDispatch& frames, AudioFeed& audio) {
  for (pc::FrameSink* sink : std::initializer_list<pc::FrameSink*>{
           frame_log_.get(), frames_.get(), frames_progress_.get(), screenshots_.get()}) {
    if (sink) frames.Remove(sink);
  }
  if (wav_) audio.Remove(wav_.get());
  if (beam_views_) {
    // The collector is told the time of the end before it is taken off the feed.
    beam_views_->collector().RunEnded(machine.clock().now());
    frames.Remove(&beam_views_->collector());
  }
  if (traces_.Sink()) machine.SetIoTrace(nullptr);
}

// The video stands last because Finish walks this list backwards and wants it first.
std::vector<Recording*> Recordings::All() {
  std::vector<Recording*> all;
  for (Recording* r : std::initializer_list<Recording*>{
           frame_log_.get(), io_trace_.get(), wav_.get(), frames_.get(), screenshots_.get(),
           beam_views_.get(), video_.get()}) {
    if (r) all.push_back(r);
  }
  return all;
}

bool Recordings::Finish(std::string& error) {
  // The video first: ffmpeg has the longest way to go, and its failure says the most.
  std::vector<Recording*> all = All();
  std::reverse(all.begin(), all.end());
  for (Recording* r : all) {
    // Looked at before each recording and once more after the last, since the run may be abandoned
    // while one is finishing. That way out puts no reason in `error`.
    if (stop_.abandoned() || !r->Finish(error)) return false;
  }
  if (stop_.abandoned()) return false;
  if (frames_progress_) frames_progress_->Done();
  return true;
}

bool Recordings::Commit(std::string& error) {
  // Lives until the function returns, so the hold also covers the Published calls.
  const HeldSignals held;
  // A signal that came after the last look at the switch and before the hold is seen here, and
  // keeps the outputs from being published.
  if (stop_.abandoned()) return false;
  Publication publication;
  for (Recording* r : All()) r->Stage(publication);
  if (!publication.Publish(error)) return false;
  for (Recording* r : All()) r->Published();
  return true;
}

// Each reset runs a destructor, which removes what was not published; pointers that were never set
// are left null, so this works after a partial Open.
void Recordings::Abandon() {
  beam_views_.reset();
  video_.reset();
  screenshots_.reset();
  frames_progress_.reset();
  frames_.reset();
  wav_.reset();
  io_trace_.reset();
  frame_log_.reset();
}

}  // namespace host
