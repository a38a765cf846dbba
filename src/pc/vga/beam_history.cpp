#include "pc/vga/beam_history.h"

namespace pc {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void BeamHistory::Retimed(const BeamClock& start, int line, std::uint64_t frame,
                          const BeamTiming& timing) {
  rasters_.push_back({start, line, frame, timing});
  if (rasters_.size() > kKeptRasters) rasters_.pop_front();
}

BeamPosition BeamHistory::At(Nanos time) const {
  if (rasters_.empty()) return {};
  // The latest raster that had begun by `time`; times before the oldest kept one go through it.
  auto raster = rasters_.rbegin();
  std::int64_t dots = raster->start.DotsUntil(time);
  while (dots < 0 && std::next(raster) != rasters_.rend()) {
    ++raster;
    dots = raster->start.DotsUntil(time);
  }
  const BeamTiming& t = raster->timing;
  const std::int64_t lines = FloorDiv(dots, t.dots_per_line);
  const std::int64_t line = raster->line + lines;
  const std::int64_t frames = FloorDiv(line, t.lines_per_frame);
  const std::int64_t frame = static_cast<std::int64_t>(raster->frame) + frames;
  return {static_cast<std::uint64_t>(frame < 0 ? 0 : frame),
          static_cast<int>(line - frames * t.lines_per_frame),
          static_cast<int>(dots - lines * t.dots_per_line)};
}

std::int64_t BeamHistory::LinesTo(const Raster& raster, const BeamPosition& position) {
  const std::int64_t frames =
      static_cast<std::int64_t>(position.frame) - static_cast<std::int64_t>(raster.frame);
  return frames * raster.timing.lines_per_frame + position.line - raster.line;
}

Nanos BeamHistory::When(const BeamPosition& position) const {
  if (rasters_.empty()) return 0;
  auto raster = rasters_.rbegin();
  while (LinesTo(*raster, position) < 0 && std::next(raster) != rasters_.rend()) ++raster;
  const std::int64_t dots =
      LinesTo(*raster, position) * raster->timing.dots_per_line + position.dot;
  return dots <= 0 ? raster->start.due()
                   : raster->start.DueAfterDots(static_cast<std::uint64_t>(dots));
}

}  // namespace pc
