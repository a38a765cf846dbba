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

bool WriteStillPng(const std::string& path, int width, int height,
                   std::span<const std::uint8_t> rgb, std::string& error) {
  auto file = PendingFile::Create(path, error);
  if (!file) return false;
  if (!WritePng(file->stream(), {width, height, rgb, {}}, PngCompression::kFast, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return file->Commit(error);
}

StillMaker::StillMaker(int scale) {
  if (scale > 0) scaler_ = std::make_unique<FrameScaler>(320 * scale, 240 * scale);
}

bool StillMaker::Write(FILE* stream, const pc::FrameRecord& record,
                       std::span<const std::uint8_t> rgb, std::string& error) {
  if (!scaler_) return WriteFramePng(stream, record, rgb, error);
  picture_.resize(scaler_->out_bytes());
  scaler_->Scale(record.width, record.height, rgb, picture_.data());
  return WritePng(stream, {scaler_->out_width(), scaler_->out_height(), picture_, {}},
                  PngCompression::kFast, error);
}

std::unique_ptr<FramesDirectory> FramesDirectory::Create(const std::string& dir, int still_scale,
                                                         std::string& error) {
  if (!MakeDirectories(dir, error)) return nullptr;
  // Proves the directory takes files before the run starts.
  if (!PendingFile::Create(dir + "/" + FileName(0), error)) return nullptr;
  return std::unique_ptr<FramesDirectory>(new FramesDirectory(dir, still_scale));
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
  if (!stills_.Write(file->stream(), record, rgb, error_)) {
    error_ = "cannot write " + file->path() + ": " + error_;
    return;
  }
  if (file->Commit(error_)) ++written_;
}

bool FramesDirectory::Finish(std::string& error) {
  error = error_;
  return error_.empty();
}

std::unique_ptr<Screenshots> Screenshots::Create(const std::vector<Screenshot>& wanted,
                                                 int still_scale, std::string& error) {
  auto shots = std::unique_ptr<Screenshots>(new Screenshots(still_scale));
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
    if (!stills_.Write(shot.file->stream(), record, rgb, error)) {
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
