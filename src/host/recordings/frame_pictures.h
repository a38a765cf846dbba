// Displayed frames as PNG files: every one of them into a directory, or chosen ones under chosen
// names. No picture carries its name before the run's outputs are published together.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/files/held_directory.h"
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
  // Null when the frames can go into the directory (made or not yet), else why not, in one line:
  // a name of a frame there already holds what the run could not replace (a directory, a file
  // flagged append-only, another user's file in a sticky directory).
  static std::optional<std::string> WhyNotUsable(const DirectoryTarget& target);
  // Makes the missing directories and the hidden one; null with one line in `error` on failure,
  // with nothing left behind. Throws what the system throws when it has no thread or memory to
  // give, after removing what it made.
  static std::unique_ptr<FramesDirectory> Create(const DirectoryTarget& target, int still_scale,
                                                 std::string& error);
  ~FramesDirectory() override;

  static std::string FileName(std::uint64_t frame);  // frame-000000.png
  // Whether a name is one a run of any length gives a frame.
  static bool IsFrameName(const std::string& name);

  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  bool Finish(std::string& error) override;
  void Stage(Publication& publication) override;
  void Published() override { made_->kept = true; }

 private:
  // What Create made: the missing directories and the hidden one inside DIR, which go again
  // unless the run's outputs are published, the hidden one found by its descriptor wherever
  // DIR has been moved meanwhile.
  struct Made {
    std::vector<std::string> directories;  // outermost first
    std::shared_ptr<const HeldDirectory> dir;
    std::string staging_name;
    std::shared_ptr<const HeldDirectory> staging;
    bool kept = false;
    ~Made();
  };

  FramesDirectory(const DirectoryTarget& target, std::unique_ptr<Made> made, int still_scale);
  // On a pool thread, one frame at a time.
  bool WriteFile(const pc::FrameRecord& record, std::span<const std::uint8_t> png,
                 std::string& error);

  std::string dir_;        // the full path, where the frames go
  std::string shown_dir_;  // as the user gave it, for messages
  std::unique_ptr<Made> made_;
  std::string staging_path_;
  std::vector<std::string> written_;  // file names in the hidden directory
  bool staged_ = false;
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
