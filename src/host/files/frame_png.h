// A palette image of a frame as a PNG file's bytes, deflated whole by libdeflate: frames are
// written by the thousand, and its fastest levels beat zlib's at the same size.
#pragma once

#include <cstdint>
#include <vector>

#include "host/files/png_writer.h"

namespace host {

// Appends the file's bytes to `out`; false only when memory runs out.
bool EncodeFramePng(const PngImage& image, std::vector<std::uint8_t>& out);

}  // namespace host
