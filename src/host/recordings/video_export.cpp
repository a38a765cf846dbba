#include "host/recordings/video_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/files/quoted_path.h"

namespace host {

namespace {

constexpr int kEncoderVideoFd = 3;
constexpr int kEncoderAudioFd = 4;
constexpr int kEncoderOutputFd = 5;
// A few frames in flight keep ffmpeg busy without holding much memory.
constexpr std::size_t kVideoQueueFrames = 32;
constexpr std::size_t kAudioQueueBytes = 4 << 20;

// A pipe whose ends sit above the descriptors the encoder gets, so that moving them into place
// never lands one on the other, and which no other child inherits.
bool MakePipe(int& read_end, int& write_end) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  read_end = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
  write_end = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  ::close(fds[0]);
  ::close(fds[1]);
  return read_end >= 0 && write_end >= 0;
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

std::vector<std::string> FfmpegArguments(VideoFormat format, int scale, const std::string& output) {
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
    if (format == VideoFormat::kMp4) args.insert(args.end(), {"-movflags", "+faststart"});
  }
  args.insert(args.end(), {"-f", FormatName(format), output});
  return args;
}

std::unique_ptr<VideoExport> VideoExport::Start(const OutputTarget& target, VideoFormat format,
                                                int scale, std::uint64_t expected_frames,
                                                const StopSwitch& stop, std::string& error) {
  const std::string ffmpeg = FindOnPath("ffmpeg");
  if (ffmpeg.empty()) {
    error = "--video needs the ffmpeg program, and there is none on PATH (Debian package ffmpeg)";
    return nullptr;
  }
  auto file = PendingFile::Open(target, &stop, error);
  if (!file) return nullptr;

  int video_read = -1, video_write = -1, audio_read = -1, audio_write = -1;
  if (!MakePipe(video_read, video_write) || !MakePipe(audio_read, audio_write)) {
    error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    return nullptr;
  }
  std::vector<ChildProcess::Descriptor> descriptors = {{video_read, kEncoderVideoFd},
                                                       {audio_read, kEncoderAudioFd}};
  std::string output = file->temporary_path();
  if (file->is_stream()) {
    descriptors.push_back({file->stream_descriptor(), kEncoderOutputFd});
    output = "pipe:" + std::to_string(kEncoderOutputFd);
  }
  auto encoder =
      ChildProcess::Start(ffmpeg, FfmpegArguments(format, scale, output), descriptors, error);
  ::close(video_read);
  ::close(audio_read);
  if (!encoder) {
    ::close(video_write);
    ::close(audio_write);
    return nullptr;
  }
  return std::unique_ptr<VideoExport>(new VideoExport(
      std::move(file), std::move(encoder), video_write, audio_write, scale, expected_frames, stop));
}

VideoExport::VideoExport(std::unique_ptr<PendingFile> file, std::unique_ptr<ChildProcess> encoder,
                         int video_fd, int audio_fd, int scale, std::uint64_t expected_frames,
                         const StopSwitch& stop)
    : file_(std::move(file)),
      stop_(stop),
      encoder_(std::move(encoder)),
      scaler_(VideoWidth(scale), VideoHeight(scale)),
      video_(video_fd, kVideoQueueFrames * scaler_.out_bytes(), stop),
      audio_(audio_fd, kAudioQueueBytes, stop),
      progress_("encoding " + QuotedPath(file_->path()), expected_frames) {}

VideoExport::~VideoExport() {
  // Abandoned: the encoder goes first, so that its half-made file goes with the pending one and
  // no write waits for a reader that is no longer there.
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

std::string VideoExport::WhatWentWrong(int wait_status, bool video_read, bool audio_read) const {
  const std::string frames =
      std::to_string(video_.chunks_read()) + " of " + std::to_string(frames_) + " frames";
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
  const auto status = encoder_->Wait([this] { return stop_.abandoned(); });
  if (!status) {
    error = "the run was abandoned while ffmpeg finished " + QuotedPath(file_->path());
    return false;
  }
  const std::string messages = encoder_->Messages();
  const std::string last_line = encoder_->LastLine();
  const std::string wrong = WhatWentWrong(*status, video_read, audio_read);
  if (!wrong.empty()) {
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
