// Frames as stills: as the window shows them, 4:3 at 320N x 240N by the window's scaler, or with
// --raw-stills as the machine made them (at their own size, tagged with the pixel shape of the
// 4:3 screen, a byte a pixel and a palette of the colours they show).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/core/frame_scaler.h"
#include "host/files/png_writer.h"
#include "host/recordings/frame_palette.h"
#include "pc/vga/vga.h"

namespace host {

// A picture already at the screen's shape (square pixels) as a PNG file named `path`.
bool WriteStillPng(const std::string& path, int width, int height,
                   std::span<const std::uint8_t> rgb, std::string& error);

// One maker is used by one thread at a time: it keeps the scaled picture.
class StillMaker {
 public:
  // `scale` 0: the machine's own frames, at their own size (320 x 400, or 720 x 400 in text
  // mode), with the pixel shape of the 4:3 screen.
  explicit StillMaker(int scale);
  bool Write(FILE* stream, const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
             std::string& error);
  // The same file's bytes, appended to `png`.
  bool Encode(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb,
              std::vector<std::uint8_t>& png, std::string& error);

 private:
  PngImage ImageOf(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb);

  std::unique_ptr<FrameScaler> scaler_;
  std::vector<std::uint8_t> picture_;
  FramePalette palette_;
};

}  // namespace host
