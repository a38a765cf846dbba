#include "host/frame_pictures.h"

#include <cinttypes>
#include <cstdio>

#include "host/png_writer.h"

namespace host {

bool WriteFramePng(FILE* stream, const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                   std::string& error) {
  const PixelShape shape = FramePixelShape(record.width, record.height);
  const PngImage image{record.width, record.height, rgb, {}, shape.width, shape.height};
  return WritePng(stream, image, PngCompression::kFast, error);
}

std::unique_ptr<FramesDirectory> FramesDirectory::Create(const std::string& dir,
                                                         std::string& error) {
  if (!MakeDirectories(dir, error)) return nullptr;
  // Proves the directory takes files before the run starts.
  if (!PendingFile::Create(dir + "/" + FileName(0), error)) return nullptr;
  return std::unique_ptr<FramesDirectory>(new FramesDirectory(dir));
}

std::string FramesDirectory::FileName(std::uint64_t frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", frame);
  return name;
}

void FramesDirectory::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  if (!error_.empty()) return;
  auto file = PendingFile::Create(dir_ + "/" + FileName(record.number), error_);
  if (!file) return;
  if (!WriteFramePng(file->stream(), record, rgb, error_)) {
    error_ = "cannot write " + file->path() + ": " + error_;
    return;
  }
  file->Commit(error_);
}

bool FramesDirectory::Finish(std::string& error) {
  error = error_;
  return error_.empty();
}

std::unique_ptr<Screenshots> Screenshots::Create(const std::vector<Screenshot>& wanted,
                                                 std::string& error) {
  auto shots = std::unique_ptr<Screenshots>(new Screenshots());
  for (const Screenshot& s : wanted) {
    auto file = PendingFile::Create(s.path, error);
    if (!file) return nullptr;
    shots->shots_.push_back({s.frame, std::move(file)});
  }
  return shots;
}

bool Screenshots::WantsPixels(std::uint64_t number) const {
  for (const Shot& shot : shots_) {
    if (shot.frame == number && shot.file) return true;
  }
  return false;
}

void Screenshots::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  for (Shot& shot : shots_) {
    if (shot.frame != record.number || !shot.file) continue;
    std::string error;
    if (!WriteFramePng(shot.file->stream(), record, rgb, error)) {
      error = "cannot write " + shot.file->path() + ": " + error;
    } else {
      shot.file->Commit(error);
    }
    if (error_.empty()) error_ = error;
    shot.file.reset();
  }
}

bool Screenshots::Finish(std::string& error) {
  for (Shot& shot : shots_) {
    if (shot.file && error_.empty()) {
      error_ = "the run ended before frame " + std::to_string(shot.frame) + ": " +
               shot.file->path() + " not written";
    }
  }
  error = error_;
  return error_.empty();
}

}  // namespace host
