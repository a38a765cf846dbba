// Displayed frames as PNG files: every one of them into a directory, or chosen ones under chosen
// names. Each file is complete once it carries its name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/pending_file.h"
#include "host/recording.h"
#include "pc/vga/vga.h"

namespace host {

// The frame's picture as a PNG at its own size (320 x 400, or 720 x 400 in text mode), RGB, with
// the pixel shape of the 4:3 screen.
bool WriteFramePng(FILE* stream, const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                   std::string& error);

class FramesDirectory : public pc::FrameSink, public Recording {
 public:
  static std::unique_ptr<FramesDirectory> Create(const std::string& dir, std::string& error);

  static std::string FileName(std::uint64_t frame);  // frame-000000.png

  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  bool Finish(std::string& error) override;

 private:
  explicit FramesDirectory(std::string dir) : dir_(std::move(dir)) {}
  std::string dir_;
  std::string error_;  // the first failure, reported when the run is over
};

class Screenshots : public pc::FrameSink, public Recording {
 public:
  static std::unique_ptr<Screenshots> Create(const std::vector<Screenshot>& wanted,
                                             std::string& error);

  bool WantsPixels(std::uint64_t number) const override;
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  bool Finish(std::string& error) override;

 private:
  struct Shot {
    std::uint64_t frame;
    std::unique_ptr<PendingFile> file;  // null once taken
  };
  Screenshots() = default;
  std::vector<Shot> shots_;
  std::string error_;
};

}  // namespace host
