// Displayed frames as PNG files: every one of them into a directory, or chosen ones under chosen
// names. No picture carries its name before the run's outputs are published together.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/core/frame_scaler.h"
#include "host/options.h"
#include "host/output_target.h"
#include "host/pending_file.h"
#include "host/recording.h"
#include "pc/vga/vga.h"

namespace host {

// The frame's picture as a PNG at its own size (320 x 400, or 720 x 400 in text mode), RGB, with
// the pixel shape of the 4:3 screen.
bool WriteFramePng(FILE* stream, const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                   std::string& error);

// The frames are written into a hidden directory inside DIR and moved into place when the run's
// outputs are published; frame files of an earlier run that this one did not write go then too,
// so that DIR holds this run's frames and nothing else of the kind.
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
  // Makes the missing directories and the hidden one; null with one line in `error` on failure,
  // with nothing left behind.
  static std::unique_ptr<FramesDirectory> Create(const DirectoryTarget& target, int still_scale,
                                                 std::string& error);
  ~FramesDirectory() override;

  static std::string FileName(std::uint64_t frame);  // frame-000000.png
  // Whether a name is one a run of any length gives a frame.
  static bool IsFrameName(const std::string& name);

  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  bool Finish(std::string& error) override;
  void Stage(Publication& publication) override;
  void Published() override { kept_ = true; }

 private:
  FramesDirectory(std::string dir, std::vector<std::string> made, std::string staging,
                  int still_scale)
      : dir_(std::move(dir)),
        made_(std::move(made)),
        staging_(std::move(staging)),
        stills_(still_scale) {}
  std::string dir_;
  std::vector<std::string> made_;  // directories this run made, outermost first
  std::string staging_;
  std::vector<std::string> written_;  // file names in staging_
  bool staged_ = false;
  bool kept_ = false;
  StillMaker stills_;
  std::string error_;  // the first failure, reported when the run is over
};

class Screenshots : public pc::FrameSink, public Recording {
 public:
  struct Wanted {
    std::uint64_t frame;
    std::unique_ptr<PendingFile> file;
  };
  Screenshots(std::vector<Wanted> wanted, int still_scale);

  bool WantsPixels(std::uint64_t number) const override;
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  bool Finish(std::string& error) override;
  void Stage(Publication& publication) override;

 private:
  struct Shot {
    std::uint64_t frame;
    std::unique_ptr<PendingFile> file;
    bool taken = false;
  };
  std::vector<Shot> shots_;
  StillMaker stills_;
  std::string error_;
};

}  // namespace host
