#include "host/recordings/video_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/files/descriptor_error.h"
#include "host/files/quoted_path.h"

namespace host {

namespace {

constexpr int kEncoderVideoFd = 3;
constexpr int kEncoderAudioFd = 4;
constexpr int kEncoderOutputFd = 5;
// A few frames in flight keep ffmpeg busy without holding much memory.
constexpr std::size_t kVideoQueueFrames = 32;
constexpr std::size_t kAudioQueueBytes = 4 << 20;
// The most an unprivileged process may ask for, unless the system says otherwise.
constexpr int kVideoPipeBytes = 1 << 20;

// A pipe that no other child inherits (the encoder gets its end under a number of its own).
bool MakePipe(int& read_end, int& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = fds[0];
  write_end = fds[1];
  return true;
}

std::string FormatName(VideoFormat format) {
  switch (format) {
    case VideoFormat::kMkv:
      return "matroska";
    case VideoFormat::kWebm:
      return "webm";
    case VideoFormat::kMp4:
      break;
  }
  return "mp4";
}

}  // namespace

std::vector<std::string> FfmpegArguments(VideoFormat format, int scale, const std::string& output,
                                         bool streamed) {
  const std::string size =
      std::to_string(VideoWidth(scale)) + "x" + std::to_string(VideoHeight(scale));
  const std::string rate =
      std::to_string(kFrameRateNumerator) + "/" + std::to_string(kFrameRateDenominator);
  std::vector<std::string> args = {
      "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y",
      // Raw inputs need no probing; probing one pipe would stall the other until the two jam.
      "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-f", "rawvideo",
      "-pix_fmt", "yuv420p", "-video_size", size, "-framerate", rate, "-i",
      "pipe:" + std::to_string(kEncoderVideoFd), "-probesize", "32", "-analyzeduration", "0",
      "-thread_queue_size", "64", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
      "pipe:" + std::to_string(kEncoderAudioFd), "-map", "0:v", "-map", "1:a",
      // The frames arrive already at the picture's size and shape, and in the encoder's own
      // colours: the BT.601 matrix in the limited range. The stream says so, so that a player
      // turns it back into the window's colours rather than guess (and guess BT.709 for a large
      // picture); the colours themselves are the window's sRGB.
      "-vf", "setsar=1", "-aspect", "4:3", "-colorspace", "smpte170m", "-color_range", "tv",
      "-color_primaries", "bt709", "-color_trc", "iec61966-2-1"};
  if (format == VideoFormat::kWebm) {
    // VP9's real-time mode at its fastest: at this picture size the encoder splits a frame into
    // at most two tile columns, so more threads than four only wait on each other. A key frame
    // every five seconds keeps the still screens small. ffmpeg encodes the sound on the thread
    // that feeds the video encoder, so Opus gets its middle effort, which sounds alike.
    args.insert(args.end(), {"-c:v",
                             "libvpx-vp9",
                             "-deadline",
                             "realtime",
                             "-cpu-used",
                             "8",
                             "-row-mt",
                             "1",
                             "-tile-columns",
                             "1",
                             "-threads",
                             "4",
                             "-g",
                             "350",
                             "-crf",
                             "34",
                             "-b:v",
                             "0",
                             "-pix_fmt",
                             "yuv420p",
                             "-c:a",
                             "libopus",
                             "-compression_level",
                             "5",
                             "-b:a",
                             "160k",
                             "-ar",
                             "48000"});
  } else {
    // x264's fastest preset with CABAC put back: no deblocking, so the pixels' edges stay where
    // they are; a higher fidelity than the slower presets at the same size, in half their time.
    // AAC's fast coder sounds as close to the card as its default one in a third of the time.
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", "ultrafast", "-x264-params", "cabac=1", "-crf", "18",
                 "-pix_fmt", "yuv420p", "-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k"});
    if (format == VideoFormat::kMp4 && !streamed) {
      args.insert(args.end(), {"-movflags", "+faststart"});
    } else if (format == VideoFormat::kMp4) {
      // A file's index is written last (and moved to the front), which a stream cannot take:
      // here an empty index comes first and each key frame begins a fragment that carries its
      // own, with offsets from the fragment itself, as players reading a stream (and browsers'
      // media sources) want it.
      args.insert(args.end(), {"-movflags", "frag_keyframe+empty_moov+default_base_moof"});
    }
  }
  args.insert(args.end(), {"-f", FormatName(format), output});
  return args;
}

std::unique_ptr<VideoExport> VideoExport::Start(const OutputTarget& target, VideoFormat format,
                                                int scale, std::uint64_t expected_frames,
                                                StopSwitch& stop, std::string& error) {
  const std::string ffmpeg = FindOnPath("ffmpeg");
  if (ffmpeg.empty()) {
    error = "--video needs the ffmpeg program, and there is none on PATH (Debian package ffmpeg)";
    return nullptr;
  }
  const auto patience = EncoderPatience(error);
  if (!patience) return nullptr;
  auto file = PendingFile::Open(target, &stop, error);
  if (!file) return nullptr;

  int video_read = -1, video_write = -1, audio_read = -1, audio_write = -1;
  if (!MakePipe(video_read, video_write)) {
    error = "cannot make a pipe for ffmpeg: " + WhyNoDescriptor(errno);
    return nullptr;
  }
  // A pipe holds 64 KB unless asked for more: room for a whole frame spares the two ends a
  // wake-up for every few lines of it. Where the system allows less, the pipe stays as it is.
  ::fcntl(video_write, F_SETPIPE_SZ, kVideoPipeBytes);
  if (!MakePipe(audio_read, audio_write)) {
    error = "cannot make a pipe for ffmpeg: " + WhyNoDescriptor(errno);
    for (int fd : {video_read, video_write}) ::close(fd);
    return nullptr;
  }
  std::vector<ChildProcess::Descriptor> descriptors = {{video_read, kEncoderVideoFd},
                                                       {audio_read, kEncoderAudioFd}};
  std::string output = file->temporary_path();
  if (file->is_stream()) {
    descriptors.push_back({file->stream_descriptor(), kEncoderOutputFd});
    output = "pipe:" + std::to_string(kEncoderOutputFd);
  }
  auto encoder = ChildProcess::Start(
      ffmpeg, FfmpegArguments(format, scale, output, file->is_stream()), descriptors, error);
  ::close(video_read);
  ::close(audio_read);
  if (!encoder) {
    ::close(video_write);
    ::close(audio_write);
    return nullptr;
  }
  std::unique_ptr<VideoExport> video(new VideoExport(std::move(file), std::move(encoder),
                                                     video_write, audio_write, scale,
                                                     expected_frames, *patience, stop));
  return video->watch_.Start(error) ? std::move(video) : nullptr;
}

VideoExport::VideoExport(std::unique_ptr<PendingFile> file, std::unique_ptr<ChildProcess> encoder,
                         int video_fd, int audio_fd, int scale, std::uint64_t expected_frames,
                         std::chrono::milliseconds patience, StopSwitch& stop)
    : file_(std::move(file)),
      stop_(stop),
      encoder_(std::move(encoder)),
      patience_(patience),
      scaler_(VideoWidth(scale), VideoHeight(scale)),
      video_(video_fd, kVideoQueueFrames * scaler_.out_bytes(), stop),
      audio_(audio_fd, kAudioQueueBytes, stop),
      watch_(*encoder_, {&video_, &audio_}, patience),
      progress_("encoding " + QuotedPath(file_->path()), expected_frames) {}

VideoExport::~VideoExport() {
  // Abandoned: the encoder goes first (once nothing else looks at it), so that its half-made file
  // goes with the pending one and no write waits for a reader that is no longer there.
  watch_.Stop();
  encoder_.reset();
  video_.Abort();
  audio_.Abort();
}

void VideoExport::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  FrameDoneVersioned(record, rgb, {});
}

void VideoExport::FrameDoneVersioned(const pc::FrameRecord& record,
                                     std::span<const std::uint8_t> rgb,
                                     std::span<const std::uint32_t> row_versions) {
  EndRunIfFailing();
  if (failure_told_) return;
  const auto picture = scaler_.Scale(record.width, record.height, rgb, row_versions);
  video_.Write({picture.begin(), picture.end()});
  ++frames_;
  last_frame_time_ = record.time;
  SendAudioUntil(AudioFramesForVideoFrames(frames_));
  progress_.Update(frames_, record.time);
}

void VideoExport::Audio(std::span<const std::int16_t> frames, std::uint32_t) {
  held_audio_.insert(held_audio_.end(), frames.begin(), frames.end());
}

void VideoExport::SendAudioUntil(std::uint64_t audio_frames) {
  if (audio_frames <= audio_frames_sent_) return;
  const std::size_t wanted = static_cast<std::size_t>(audio_frames - audio_frames_sent_) * 2;
  const std::size_t taken = std::min(wanted, held_audio_.size());
  if (taken == 0) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(held_audio_.data());
  audio_.Write(std::vector<std::uint8_t>(bytes, bytes + taken * sizeof(std::int16_t)));
  held_audio_.erase(held_audio_.begin(), held_audio_.begin() + static_cast<std::ptrdiff_t>(taken));
  audio_frames_sent_ += taken / 2;
}

void VideoExport::EndRunIfFailing() {
  if (failure_told_) return;
  if (video_.failed() || audio_.failed() || watch_.ended() || watch_.stalled()) {
    failure_told_ = true;
    stop_.Request(StopReason::kOutputFailed);
  }
}

std::string VideoExport::FramesTaken() const {
  return std::to_string(video_.chunks_read()) + " of " + std::to_string(frames_) + " frames";
}

std::string VideoExport::WhyEnded() const {
  if (watch_.stalled()) {
    return "ffmpeg took no input for " + DescribeSeconds(patience_) +
           " while the run waited on it, after " + FramesTaken() + ", and was ended";
  }
  return "ffmpeg did not exit within " + DescribeSeconds(patience_) +
         " of the end of its input, and was ended";
}

std::string VideoExport::WhatWentWrong(int wait_status, bool video_read, bool audio_read) const {
  const std::string frames = FramesTaken();
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
    return "ffmpeg " + DescribeEnd(wait_status) + " after " + frames;
  }
  if (!video_read) return "ffmpeg exited early, after " + frames;
  if (!audio_read) return "ffmpeg exited before it had read all of the sound";
  struct stat st {};
  if (!file_->is_stream() &&
      (::stat(file_->temporary_path().c_str(), &st) != 0 || st.st_size == 0)) {
    return "ffmpeg exited with status 0 but wrote nothing";
  }
  return {};
}

bool VideoExport::Finish(std::string& error) {
  // The sound is cut or padded with silence to the length of the picture.
  const std::uint64_t audio_total = AudioFramesForVideoFrames(frames_);
  SendAudioUntil(audio_total);
  if (audio_frames_sent_ < audio_total) {
    audio_.Write(std::vector<std::uint8_t>((audio_total - audio_frames_sent_) * 4, 0));
    audio_frames_sent_ = audio_total;
  }
  const bool video_read = video_.Close();
  const bool audio_read = audio_.Close();
  watch_.Stop();
  const auto input_ended = std::chrono::steady_clock::now();
  const auto status = encoder_->Wait([&] {
    return stop_.abandoned() || watch_.stalled() ||
           std::chrono::steady_clock::now() - input_ended > patience_;
  });
  if (!status && stop_.abandoned()) {
    error = "the run was abandoned while ffmpeg finished " + QuotedPath(file_->path());
    return false;
  }
  if (!status) encoder_->Kill();
  const std::string wrong = status ? WhatWentWrong(*status, video_read, audio_read) : WhyEnded();
  const std::string messages = encoder_->Messages();
  const std::string last_line = encoder_->LastLine();
  if (!wrong.empty()) {
    progress_.Erase();
    // ffmpeg's own lines come first, as it wrote them; its last one closes ours.
    std::fputs(messages.substr(0, messages.rfind(last_line)).c_str(), stderr);
    error = "--video " + QuotedPath(file_->path()) + ": " + wrong + "; " +
            (last_line.empty() ? "it said nothing" : "its last line: " + last_line);
    return false;
  }
  std::fputs(messages.c_str(), stderr);
  if (!file_->Close(error)) return false;
  progress_.Done(frames_, last_frame_time_);
  return true;
}

}  // namespace host
