// A picture as a PNG file, encoded by the browser's own canvas (the page has no PNG library of
// its own), for the beam view's pages made in the page.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace web {

// `rgb`: width x height pixels of R, G, B; empty (and so no picture) when `rgb` is.
std::vector<std::uint8_t> CanvasPng(int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace web
