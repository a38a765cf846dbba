#include "driver/lens_scene.h"

namespace driver {

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr std::uint32_t kScreenLinear = std::uint32_t{vga::kScreenSegment} << 4;
constexpr std::uint32_t kSegmentBytes = 65536;

constexpr int kDiscRadius = 52;
constexpr int kZoneRadius = 39;
constexpr int kZoneRowPairs = 39;
// Vertically the zone shows 155 rows of the picture for every 256 of its own.
constexpr int kZoneRowScale = 155;
// Horizontally each column's step is 8060 / q in 1/256 pixel.
constexpr int kZoneColumnSpread = 8060;

void SetMap(LensTables& tables, int r, int u, int shown_row, int shown_column) {
  tables.LensMap[static_cast<std::size_t>(r * kLensSize + u)] =
      static_cast<std::uint16_t>(shown_row * kScreenWidth + shown_column);
}

// The screen row of the square's top row: floor division, since top_left is negative above the
// screen and its column part always lies in 0..216.
int TopRow(std::int32_t top_left) {
  return top_left >= 0 ? top_left / kScreenWidth : -((-top_left + kScreenWidth - 1) / kScreenWidth);
}

}  // namespace

void FillUnchangedMap(LensTables& tables) {
  for (int r = 0; r < kLensSize; ++r) {
    for (int u = 0; u < kLensSize; ++u) SetMap(tables, r, u, r, u);
  }
}

// One Newton step per row towards sqrt(52^2 - i^2) instead of a square root: each value trails
// its row by one, which the eye does not see in a disc of this size.
void TraceHalfWidths(LensTables& tables) {
  int h = kDiscRadius;
  for (int i = 0; i < kDiscRadius; ++i) {
    tables.LensHalfWidth[static_cast<std::size_t>(kLensCentre + i)] = static_cast<std::uint16_t>(h);
    tables.LensHalfWidth[static_cast<std::size_t>(kLensCentre - 1 - i)] =
        static_cast<std::uint16_t>(h);
    h = ((h * h - i * i + kDiscRadius * kDiscRadius) / 2) / h;
  }
}

void MagnifyZone(LensTables& tables) {
  int d = kZoneRadius;
  for (int j = 0; j < kZoneRowPairs; ++j) {
    // Six fifths as wide as high: round on a 4:3 display of 320 x 200 pixels.
    const int count = (d * 6) / 5;
    const int s = (j * kZoneRowScale) / 256;
    std::uint16_t e = 0;
    int q = count;
    for (int k = 0; k < count; ++k) {
      const int t = e / 256;
      SetMap(tables, 51 - j, 52 + k, 51 - s, 52 + t);
      SetMap(tables, 51 - j, 51 - k, 51 - s, 51 - t);
      SetMap(tables, 52 + j, 52 + k, 52 + s, 52 + t);
      SetMap(tables, 52 + j, 51 - k, 52 + s, 51 - t);
      e = static_cast<std::uint16_t>(e + kZoneColumnSpread / q);
      q = ((count * count + q * q - k * k) / 2) / q;
    }
    d = ((d * d - j * j + kZoneRadius * kZoneRadius) / 2) / d;
  }
}

LensTables BuildLensTables() {
  LensTables tables;
  FillUnchangedMap(tables);
  TraceHalfWidths(tables);
  MagnifyZone(tables);
  return tables;
}

void DrawLens(pc::ProgramFace& face, const LensTables& tables, std::int32_t top_left,
              std::uint16_t capture_paragraph) {
  pc::Memory& memory = face.memory();
  // The capture is conventional RAM: a plain pointer, indexed by 16-bit offsets as the segment
  // register would have it, keeps each pixel to a table read and a byte read.
  const std::uint8_t* capture =
      memory.Ram(std::uint32_t{capture_paragraph} << 4, kSegmentBytes).data();
  const auto base = static_cast<std::uint16_t>(top_left);
  const int top_row = TopRow(top_left);
  for (int r = 0; r < kLensSize; ++r) {
    const int screen_row = top_row + r;
    if (screen_row < 0 || screen_row >= kScreenHeight) continue;
    const int w = tables.LensHalfWidth[static_cast<std::size_t>(r)];
    const std::uint16_t* map = &tables.LensMap[static_cast<std::size_t>(r * kLensSize)];
    const auto row_start = static_cast<std::uint16_t>(base + r * kScreenWidth);
    for (int u = kLensCentre - w; u < kLensCentre + w; u += 2) {
      const std::uint8_t left = capture[static_cast<std::uint16_t>(base + map[u])];
      const std::uint8_t right = capture[static_cast<std::uint16_t>(base + map[u + 1])];
      memory.Write16(kScreenLinear + static_cast<std::uint16_t>(row_start + u),
                     static_cast<std::uint16_t>(left | (right << 8)));
    }
  }
}

std::uint16_t NextRandom(std::uint16_t& RandomSeed) {
  RandomSeed = static_cast<std::uint16_t>(RandomSeed * 33797u + 1);
  return RandomSeed;
}

// A bounce reverses the direction with a fresh speed of 1 or 2: the horizontal one taken from the
// top bit of the random number, the vertical one from its lowest.
void MoveLens(LensPath& path) {
  const int nx = path.x + path.dx;
  if (nx < kLensMinX || nx > kLensMaxX) {
    const auto m = static_cast<std::int16_t>(1 + (NextRandom(path.RandomSeed) >> 15));
    path.dx = static_cast<std::int16_t>(path.dx >= 0 ? -m : m);
  } else {
    path.x = static_cast<std::int16_t>(nx);
  }
  const int ny = path.y + path.dy;
  if (ny < kLensMinY || ny > kLensMaxY) {
    const auto m = static_cast<std::int16_t>(1 + (NextRandom(path.RandomSeed) & 1));
    path.dy = static_cast<std::int16_t>(path.dy >= 0 ? -m : m);
  } else {
    path.y = static_cast<std::int16_t>(ny);
  }
}

void WaitFrames(vga::VgaLayer& vga, int n) {
  const pc::Routine routine(vga.face(), "WaitFrames");
  for (int frame = 0; frame < n; ++frame) vga.WaitRetraceStart();
}

// The disc is drawn wider than the zone, so each frame also puts back the plain picture where
// the previous frame's zone was: no clearing, no second buffer.
void LensScene(SceneContext& ctx, std::uint16_t capture_paragraph) {
  const pc::Routine routine(ctx.face, "LensScene");
  const LensTables tables = BuildLensTables();
  WaitFrames(ctx.vga, kLensStillFrames);
  LensPath path;
  for (std::uint16_t frame = 0; frame < kLensFrames; ++frame) {
    ctx.vga.WaitRetraceStart();
    DrawLens(ctx.face, tables, path.TopLeft(), capture_paragraph);
    MoveLens(path);
  }
}

}  // namespace driver
