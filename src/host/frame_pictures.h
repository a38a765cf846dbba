// Displayed frames as PNG files: every one of them into a directory, or chosen ones under chosen
// names. Each file is complete once it carries its name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/options.h"
#include "host/pending_file.h"
#include "host/recording.h"
#include "pc/vga/vga.h"

namespace host {

// The frame's picture as a PNG at its own size (320 x 400, or 720 x 400 in text mode), RGB, with
// the pixel shape of the 4:3 screen.
bool WriteFramePng(FILE* stream, const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                   std::string& error);

// A picture already at the screen's shape (square pixels) as a PNG file named `path`.
bool WriteStillPng(const std::string& path, int width, int height,
                   std::span<const std::uint8_t> rgb, std::string& error);

// Frames as stills: as the window shows them, 4:3 at 320N x 240N by the window's scaler, or with
// --raw-stills as the machine made them.
class StillMaker {
 public:
  // `scale` 0: the machine's own frames.
  explicit StillMaker(int scale);
  bool Write(FILE* stream, const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
             std::string& error);

 private:
  std::unique_ptr<FrameScaler> scaler_;
  std::vector<std::uint8_t> picture_;
};

class FramesDirectory : public pc::FrameSink, public Recording {
 public:
  static std::unique_ptr<FramesDirectory> Create(const std::string& dir, int still_scale,
                                                 std::string& error);

  static std::string FileName(std::uint64_t frame);  // frame-000000.png

  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  bool Finish(std::string& error) override;

 private:
  FramesDirectory(std::string dir, int still_scale) : dir_(std::move(dir)), stills_(still_scale) {}
  std::string dir_;
  StillMaker stills_;
  std::uint64_t written_ = 0;
  std::string error_;  // the first failure, reported when the run is over
};

class Screenshots : public pc::FrameSink, public Recording {
 public:
  static std::unique_ptr<Screenshots> Create(const std::vector<Screenshot>& wanted, int still_scale,
                                             std::string& error);

  bool WantsPixels(std::uint64_t number) const override;
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  bool Finish(std::string& error) override;

 private:
  struct Shot {
    std::uint64_t frame;
    std::unique_ptr<PendingFile> file;  // null once taken
  };
  explicit Screenshots(int still_scale) : stills_(still_scale) {}
  std::vector<Shot> shots_;
  StillMaker stills_;
  std::string error_;
};

}  // namespace host
