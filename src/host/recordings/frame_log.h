// One JSON line per displayed frame: what the display registers said and a hash of the picture,
// so that two runs (or two builds) can be compared frame by frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/core/frame_hasher.h"
#include "host/core/scene_timeline.h"
#include "host/files/pending_file.h"
#include "host/recordings/recording.h"
#include "pc/vga/vga.h"

namespace host {

// XXH3-64 of a frame's RGB bytes, at the frame's own size.
std::uint64_t FrameHash(std::span<const std::uint8_t> rgb);

// The line for one frame, without its line end.
std::string FrameLogLine(const pc::FrameRecord& record, std::string_view scene, std::uint64_t hash);

class FrameLog : public pc::FrameSink, public Recording {
 public:
  // Null when `file` is.
  static std::unique_ptr<FrameLog> Create(std::unique_ptr<PendingFile> file);

  // Where each frame's scene comes from; without one the field is empty.
  void WatchScenes(const SceneTimeline* scenes) { scenes_ = scenes; }

  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;
  void FrameDoneVersioned(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                          std::span<const std::uint32_t> row_versions) override;
  bool Finish(std::string& error) override { return file_->Close(error); }
  void Stage(Publication& publication) override { file_->Stage(publication); }

 private:
  explicit FrameLog(std::unique_ptr<PendingFile> file) : file_(std::move(file)) {}
  std::unique_ptr<PendingFile> file_;
  const SceneTimeline* scenes_ = nullptr;
  // Frames that differ in a few rows are hashed for the cost of those rows.
  FrameHasher hasher_;
};

}  // namespace host
