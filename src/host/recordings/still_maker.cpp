#include "host/recordings/still_maker.h"

#include "host/files/frame_png.h"
#include "host/files/pending_file.h"
#include "host/files/quoted_path.h"

namespace host {

bool WriteStillPng(const std::string& path, int width, int height,
                   std::span<const std::uint8_t> rgb, std::string& error) {
  auto file = PendingFile::Create(path, error);
  if (!file) return false;
  // A write that failed says why in the file's own words (a full disk), else in the encoder's.
  std::string encoder_error;
  const bool encoded = WriteFramePng(file->stream(), {width, height, rgb, {}}, encoder_error);
  if (!file->Close(error)) return false;
  if (!encoded) {
    error = "cannot write " + QuotedPath(path) + ": " + encoder_error;
    return false;
  }
  return file->Commit(error);
}

StillMaker::StillMaker(int scale) {
  if (scale > 0) scaler_ = std::make_unique<FrameScaler>(320 * scale, 240 * scale);
}

// A frame at its own size has a third of the bytes to deflate as a palette image, and the same
// pixels; one of more colours than a palette holds (none the card makes) stays RGB.
PngImage StillMaker::ImageOf(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  if (!scaler_) {
    const PixelShape shape = FramePixelShape(record.width, record.height);
    if (!palette_.Index(rgb, record.width))
      return {record.width, record.height, rgb, {}, shape.width, shape.height};
    return {record.width,       record.height, palette_.indices(),
            palette_.palette(), shape.width,   shape.height};
  }
  picture_.resize(scaler_->out_bytes());
  scaler_->Scale(record.width, record.height, rgb, picture_.data());
  return {scaler_->out_width(), scaler_->out_height(), picture_, {}};
}

bool StillMaker::Write(FILE* stream, const pc::FrameRecord& record,
                       std::span<const std::uint8_t> rgb, std::string& error) {
  return WriteFramePng(stream, ImageOf(record, rgb), error);
}

bool StillMaker::Encode(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
                        std::vector<std::uint8_t>& png, std::string& error) {
  return EncodeFramePng(ImageOf(record, rgb), png, error);
}

}  // namespace host
