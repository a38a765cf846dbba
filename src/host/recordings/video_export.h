// The run as a video file with its sound, encoded by the ffmpeg program: raw pictures go down
// one pipe, already in the encoder's own YUV 4:2:0, and raw 16-bit stereo sound down another,
// each from its own thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/files/child_process.h"
#include "host/files/output_target.h"
#include "host/files/pending_file.h"
#include "host/files/pipe_writer.h"
#include "host/recordings/encoder_watch.h"
#include "host/recordings/progress.h"
#include "host/recordings/recording.h"
#include "host/recordings/recording_request.h"
#include "host/recordings/yuv_scaler.h"
#include "pc/gus/gf1.h"
#include "pc/vga/vga.h"

namespace host {

// The machine's frame rate as the exact fraction: the dot clock over 800 dots by 449 lines.
inline constexpr std::uint64_t kFrameRateNumerator = 25'175'000;
inline constexpr std::uint64_t kFrameRateDenominator = 800 * 449;

// Audio frames that last as long as `video_frames` frames of the display.
inline std::uint64_t AudioFramesForVideoFrames(std::uint64_t video_frames) {
  return video_frames * 44100 * kFrameRateDenominator / kFrameRateNumerator;
}

// The video's picture size: the 4:3 screen at `scale` times 320 x 240.
inline int VideoWidth(int scale) {
  return 320 * scale;
}
inline int VideoHeight(int scale) {
  return 240 * scale;
}

// The ffmpeg command line that encodes into `output` (raw YUV 4:2:0 video of the picture size on
// fd 3, raw sound on fd 4; a stream's descriptor as fd 5). Into a stream, which ffmpeg cannot go
// back in, an MP4 is written in fragments.
std::vector<std::string> FfmpegArguments(VideoFormat format, int scale, const std::string& output,
                                         bool streamed);

// The video is made only when ffmpeg took every frame and every sample, exited with status 0 and
// left a file with something in it; anything else is a failed output, said in one line. An
// ffmpeg that ends early ends the run at once (as a failed output); one that takes no input for
// its patience while the run waits on it, or does not exit within it of the end of its input, is
// ended.
class VideoExport : public pc::FrameSink, public pc::AudioSink, public Recording {
 public:
  // Fails, with nothing created, when ffmpeg is not on PATH or the file cannot be written. No
  // wait on ffmpeg outlasts `stop`'s abandoning the run; a failing ffmpeg asks `stop` to end it.
  static std::unique_ptr<VideoExport> Start(const OutputTarget& target, VideoFormat format,
                                            int scale, std::uint64_t expected_frames,
                                            StopSwitch& stop, std::string& error);
  ~VideoExport() override;

  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  void FrameDoneVersioned(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                          std::span<const std::uint32_t> row_versions) override;
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;
  bool Finish(std::string& error) override;
  void Stage(Publication& publication) override { file_->Stage(publication); }

 private:
  VideoExport(std::unique_ptr<PendingFile> file, std::unique_ptr<ChildProcess> encoder,
              int video_fd, int audio_fd, int scale, std::uint64_t expected_frames,
              std::chrono::milliseconds patience, StopSwitch& stop);
  void SendAudioUntil(std::uint64_t audio_frames);
  // The run ends as soon as ffmpeg is seen to fail, rather than feed it to the end for nothing.
  void EndRunIfFailing();
  // What ffmpeg did, when it did not make the video; empty when it did.
  std::string WhatWentWrong(int wait_status, bool video_read, bool audio_read) const;
  // What the run gave up on, when ffmpeg had to be ended.
  std::string WhyEnded() const;
  std::string FramesTaken() const;

  std::unique_ptr<PendingFile> file_;
  StopSwitch& stop_;
  std::unique_ptr<ChildProcess> encoder_;
  std::chrono::milliseconds patience_;
  // Frames of both sizes go down the one pipe at the picture size; only the rows of a frame that
  // changed since the one before it are scaled again.
  YuvScaler scaler_;
  PipeWriter video_;
  PipeWriter audio_;
  EncoderWatch watch_;
  bool failure_told_ = false;
  Progress progress_;
  std::uint64_t frames_ = 0;
  pc::Nanos last_frame_time_ = 0;
  // Sound waits here until the picture has caught up with it, so the two streams end together.
  std::vector<std::int16_t> held_audio_;
  std::uint64_t audio_frames_sent_ = 0;
};

}  // namespace host
