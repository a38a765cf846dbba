// The sound of a run as a WAV file: 16-bit stereo PCM at the host's audio rate.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/files/background_writer.h"
#include "host/files/pending_file.h"
#include "host/recordings/recording.h"
#include "pc/gus/gf1.h"

namespace host {

class WavWriter : public pc::AudioSink, public Recording {
 public:
  static constexpr std::size_t kHeaderBytes = 44;

  // Null when `file` is.
  static std::unique_ptr<WavWriter> Create(std::unique_ptr<PendingFile> file,
                                           std::uint32_t rate_hz);

  // Takes interleaved stereo frames at the rate the writer was made for.
  void Audio(std::span<const std::int16_t> frames, std::uint32_t rate_hz) override;
  bool Finish(std::string& error) override;
  void Stage(Publication& publication) override { file_->Stage(publication); }

  std::uint64_t frames_written() const { return sample_bytes_ / 4; }

 private:
  WavWriter(std::unique_ptr<PendingFile> file, std::uint32_t rate_hz);
  // A stream cannot be gone back on: its header says the length is unknown.
  void WriteHeader(bool length_known);

  std::unique_ptr<PendingFile> file_;
  // A file's samples go out from a thread of their own; a stream's as they come.
  std::unique_ptr<BackgroundWriter> background_;
  std::uint32_t rate_hz_;
  std::uint64_t sample_bytes_ = 0;
};

}  // namespace host
