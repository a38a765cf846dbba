// Displayed frames as PNG files: every one of them into a directory, or chosen ones under chosen
// names. No picture carries its name before the run's outputs are published together.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/files/output_target.h"
#include "host/files/pending_file.h"
#include "host/recordings/frame_png_pool.h"
#include "host/recordings/recording.h"
#include "host/recordings/recording_request.h"
#include "host/recordings/still_maker.h"
#include "pc/vga/vga.h"

namespace host {

// The frames are written into a hidden directory inside DIR and moved into place when the run's
// outputs are published; frame files of an earlier run that this one did not write go then too,
// so that DIR holds this run's frames and nothing else of the kind. They are made as stills (see
// StillMaker) on a pool of threads, one for each processor the run may use, and written in the
// order of the frames.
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
                  int still_scale);
  // On a pool thread, one frame at a time.
  bool WriteFile(const pc::FrameRecord& record, std::span<const std::uint8_t> png,
                 std::string& error);

  std::string dir_;
  std::vector<std::string> made_;  // directories this run made, outermost first
  std::string staging_;
  std::vector<std::string> written_;  // file names in staging_
  bool staged_ = false;
  bool kept_ = false;
  // Last, so that it is gone, and its threads with it, before anything they write to.
  std::unique_ptr<FramePngPool> pool_;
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
  StillMaker stills_;
  std::vector<Shot> shots_;
  std::string error_;
};

}  // namespace host
