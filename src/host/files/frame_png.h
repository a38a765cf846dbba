// A frame as a PNG file's bytes, deflated whole by libdeflate: frames are written by the
// thousand, and its fast levels beat zlib's at the same size. A palette image for the machine's
// own frames, RGB for those scaled to the window's size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/files/png_writer.h"

namespace host {

// Appends the file's bytes to `out`; false, saying why, for pixels that do not fill the image's
// size or when memory runs out.
bool EncodeFramePng(const PngImage& image, std::vector<std::uint8_t>& out, std::string& error);
// The same bytes written to `stream`; false, saying why, as above or when the write fails.
bool WriteFramePng(FILE* stream, const PngImage& image, std::string& error);

}  // namespace host
