/*
 * Checks the lens from its tables up to the whole scene. The table tests pin the half-widths and
 * the map, whose entries are offsets from the top left corner of the lens's box in a picture 320
 * pixels wide; the path tests follow the lens from frame to frame. WithLens then paints the
 * expected screen from those same tables, and the drawing and scene tests compare the machine's
 * screen with it. They therefore show that drawing obeys the tables, and rest on the table tests
 * for the values in them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/lens_scene.h"
#include "pc/vga/vga.h"
#include "scenes/scene_machine.h"
#include "support/intro_harness.h"

namespace {

using driver::LensTables;

std::uint16_t Map(const LensTables& t, int r, int u) {
  return t.LensMap[static_cast<std::size_t>(r * driver::kLensSize + u)];
}
// The entry that shows a pixel as it is. The stride is the screen's 320, not the lens's own width,
// so that an entry can be added to the box's corner on the screen.
std::uint16_t Unchanged(int r, int u) {
  return static_cast<std::uint16_t>(r * 320 + u);
}

// The disc has two middle rows, 51 and 52, so one list serves both halves: i = 0 checks those two,
// i = 51 the outermost rows, 103 and 0. A half-width w stands for the 2w columns from 52 - w to 51
// + w.
TEST(LensTables, HalfWidthsTraceTheDisc) {
  const std::vector<int> lower_half = {52, 52, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 50,
                                       50, 50, 50, 49, 49, 49, 48, 48, 48, 47, 47, 46, 46,
                                       45, 45, 44, 43, 43, 42, 41, 40, 40, 39, 38, 37, 36,
                                       35, 34, 33, 32, 30, 29, 27, 26, 24, 22, 20, 17, 14};
  const LensTables t = driver::BuildLensTables();
  for (int i = 0; i < 52; ++i) {
    EXPECT_EQ(t.LensHalfWidth[static_cast<std::size_t>(52 + i)], lower_half[i]) << "row " << 52 + i;
    EXPECT_EQ(t.LensHalfWidth[static_cast<std::size_t>(51 - i)], lower_half[i]) << "row " << 51 - i;
  }
}

// The zone's rows, seen through the entries that its step writes over a map of sentinels.
class MagnifiedZone : public ::testing::Test {
 protected:
  // Row 103, column 103 would be 103 * 320 + 103 = 33063, far below this value.
  static constexpr std::uint16_t kSentinel = 0xFFFF;  // no capture offset reaches it
  void SetUp() override {
    written_.LensMap.fill(kSentinel);
    driver::MagnifyZone(written_);
  }
  bool Written(int r, int u) const { return Map(written_, r, u) != kSentinel; }
  LensTables written_;
};

TEST_F(MagnifiedZone, RowPairsHaveTheCountsListed) {
  const std::vector<int> counts = {46, 46, 45, 45, 45, 45, 45, 45, 45, 45, 44, 44, 44,
                                   44, 43, 43, 43, 42, 42, 40, 40, 39, 38, 38, 37, 36,
                                   34, 34, 33, 32, 31, 28, 27, 26, 24, 22, 20, 18, 14};
  for (int j = 0; j < 39; ++j) {
    for (const int r : {51 - j, 52 + j}) {
      for (int u = 0; u < driver::kLensSize; ++u) {
        // The right end is exclusive. The last pair, rows 13 and 90 with a count of 14, covers
        // columns 38 to 65.
        const bool inside = u >= 52 - counts[j] && u < 52 + counts[j];
        EXPECT_EQ(Written(r, u), inside) << "row " << r << " column " << u;
      }
    }
  }
}

TEST_F(MagnifiedZone, WritesRows13To90Only5808EntriesOfWhich5804Change) {
  int written = 0;
  for (int r = 0; r < driver::kLensSize; ++r) {
    for (int u = 0; u < driver::kLensSize; ++u) {
      if (!Written(r, u)) continue;
      ++written;
      EXPECT_TRUE(r >= 13 && r <= 90) << "row " << r;
    }
  }
  // The listed counts add up to 1452, and each stands for two halves of two rows: 4 * 1452 = 5808.
  EXPECT_EQ(written, 5808);

  const LensTables t = driver::BuildLensTables();
  int changed = 0;
  for (int r = 0; r < driver::kLensSize; ++r) {
    for (int u = 0; u < driver::kLensSize; ++u) changed += Map(t, r, u) != Unchanged(r, u);
  }
  // Four written entries get the value they would have had anyway, among them those at the centre,
  // such as row 51, columns 51 and 52.
  EXPECT_EQ(changed, 5804);
}

// The value at k is how far from the middle the pixel shown at distance k lies. At k = 45, column
// 97 shows column 92 and, mirrored, column 6 shows column 11.
TEST(LensTables, WidestZoneRowSpreadsItsColumns) {
  const std::vector<int> t_values = {0,  0,  1,  2,  2,  3,  4,  4,  5,  6,  6,  7,  8,  9,  9,  10,
                                     11, 11, 12, 13, 14, 14, 15, 16, 17, 18, 18, 19, 20, 21, 22, 23,
                                     24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 38, 40};
  const LensTables t = driver::BuildLensTables();
  for (int k = 0; k < 46; ++k) {
    EXPECT_EQ(Map(t, 51, 52 + k), Unchanged(51, 52 + t_values[k])) << "k " << k;
    EXPECT_EQ(Map(t, 51, 51 - k), Unchanged(51, 51 - t_values[k])) << "k " << k;
  }
}

TEST(LensTables, MapEntries) {
  // The cases come in pairs mirrored through the centre: rows add up to 103, and so do columns,
  // both for the entry and for what it shows. Entry 13, 38 shows 28, 16, so entry 90, 65 shows 75,
  // 87.
  struct Case {
    int r, u;
    int shows;
  };
  const LensTables t = driver::BuildLensTables();
  for (const Case c : {
           Case{51, 52, 16372},  // centre: unchanged
           Case{52, 51, 16691},
           Case{51, 97, 51 * 320 + 92},  // ends of the widest zone row
           Case{51, 6, 51 * 320 + 11},
           Case{51, 98, 51 * 320 + 98},  // just outside it
           Case{51, 5, 51 * 320 + 5},
           Case{13, 38, 28 * 320 + 16},  // the shortest zone rows
           Case{90, 65, 75 * 320 + 87},
       }) {
    EXPECT_EQ(Map(t, c.r, c.u), c.shows) << "entry " << c.r << ", " << c.u;
  }
  for (int r = 0; r < driver::kLensSize; ++r) {
    for (int u = 0; u < driver::kLensSize; ++u) {
      // The widest row's zone ends before column 52 + 46 = 98, so row 51 is plain from there on.
      const bool outside_zone_rows = r < 13 || r > 90 || (r == 51 && u >= 98);
      if (outside_zone_rows) {
        ASSERT_EQ(Map(t, r, u), Unchanged(r, u)) << r << ", " << u;
      }
    }
  }
}

TEST(NextRandom, FirstValuesFromTheSceneSeed) {
  std::uint16_t seed = driver::kLensRandomStart;
  std::vector<int> values;
  for (int n = 0; n < 6; ++n) values.push_back(driver::NextRandom(seed));
  EXPECT_EQ(values, (std::vector<int>{29203, 1632, 40929, 9062, 18687, 59644}));
  // The generator's whole state is the value it last returned, handed back through the argument.
  EXPECT_EQ(seed, 59644);
}

struct Position {
  int x, y;
  bool operator==(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Position& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

// Where each of the scene's frames draws the lens.
std::vector<Position> LensFrames() {
  std::vector<Position> frames;
  driver::LensPath path;
  for (int frame = 0; frame < driver::kLensFrames; ++frame) {
    // The position is noted before the move, so the list starts at the path's starting point and
    // ends at the last one drawn, not at the one after it.
    frames.push_back({path.x, path.y});
    driver::MoveLens(path);
  }
  return frames;
}

TEST(LensPath, BouncesInsideItsRectangle) {
  driver::LensPath path;
  struct Bounce {
    int frame;
    Position at;
    bool horizontal;
    int new_speed;
  };
  std::vector<Bounce> bounces;
  std::vector<Position> drawn;
  for (int frame = 0; frame < driver::kLensFrames; ++frame) {
    drawn.push_back({path.x, path.y});
    const driver::LensPath before = path;
    driver::MoveLens(path);
    // The limits keep the disc's columns and the zone's rows on the screen. At x = 268 the box
    // spans columns 216 to 319; at y = 39 it starts at row -13, which puts zone row 13 on screen
    // row 0, and at y = 161 zone row 90 lands on row 199.
    ASSERT_TRUE(path.x >= 52 && path.x <= 268 && path.y >= 39 && path.y <= 161) << frame;
    ASSERT_NE(path.dx, 0);
    ASSERT_NE(path.dy, 0);
    // Only the sign tells of a bounce, since the speed's size can change with it. That is why a
    // speed of zero is ruled out first.
    if ((path.dx > 0) != (before.dx > 0)) {
      bounces.push_back({frame, drawn.back(), true, path.dx});
      EXPECT_EQ(path.x, before.x) << "a bounce keeps the position";
    }
    if ((path.dy > 0) != (before.dy > 0)) {
      bounces.push_back({frame, drawn.back(), false, path.dy});
      EXPECT_EQ(path.y, before.y) << "a bounce keeps the position";
    }
  }
  EXPECT_EQ(drawn[0], (Position{52, 52}));
  EXPECT_EQ(drawn[1], (Position{55, 54}));
  EXPECT_EQ(drawn.back(), (Position{267, 139}));
  ASSERT_EQ(bounces.size(), 17u);
  EXPECT_FALSE(bounces[0].horizontal);
  // The lens starts with steps of 3 and 2, so frame 54 is at 52 + 162 = 214 and 52 + 108 = 160. A
  // further step down would pass 161, so y stays for one frame while x goes on. By frame 72, x has
  // reached 268 and y has come up 17 steps of 2 to 126.
  EXPECT_EQ(bounces[0].at, (Position{214, 160}));
  EXPECT_EQ(bounces[0].new_speed, -2);
  EXPECT_TRUE(bounces[1].horizontal);
  EXPECT_EQ(bounces[1].at, (Position{268, 126}));
  EXPECT_EQ(bounces[1].new_speed, -1);
}

// The capture, with the disc about p showing the pixels its map names.
std::vector<std::uint8_t> WithLens(const std::vector<std::uint8_t>& capture,
                                   const LensTables& tables, Position p) {
  std::vector<std::uint8_t> screen = capture;
  const int left = p.x - 52;
  const int top = p.y - 52;
  for (int r = 0; r < driver::kLensSize; ++r) {
    // Only rows are clipped; the position must keep the disc's columns on the screen, or they
    // would wrap into the neighbouring rows.
    if (top + r < 0 || top + r >= 200) continue;
    const int w = tables.LensHalfWidth[static_cast<std::size_t>(r)];
    for (int u = 52 - w; u < 52 + w; ++u) {
      // Reading from the capture, not from the screen being built, keeps pixels already replaced
      // from being magnified again.
      screen[static_cast<std::size_t>((top + r) * 320 + left + u)] =
          capture[static_cast<std::size_t>(top * 320 + left + Map(tables, r, u))];
    }
  }
  return screen;
}

// A random picture as the capture, on screen before the first frame as the scene finds it.
class DrawLensTest : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kCaptureParagraph = 0x3000;
  static constexpr std::uint8_t kOffScreenMarker = 0xAB;

  void SetUp() override {
    scene_test::SetMode13h(machine_);
    capture_ = scene_test::RandomBytes(64000, 255, 3);
    machine_.memory().WriteBytes(std::uint32_t{kCaptureParagraph} << 4, capture_);
    machine_.memory().WriteBytes(scene_test::kScreenLinear, capture_);
    for (std::uint32_t a = 64000; a < 65536; ++a) {
      machine_.memory().Write8(scene_test::kScreenLinear + a, kOffScreenMarker);
    }
  }

  void Draw(Position p) {
    // The corner's offset is negative when the box starts above the screen: the lens at 52, 39
    // gives -13 * 320 = -4160.
    driver::DrawLens(machine_.face(), tables_, (p.y - 52) * 320 + (p.x - 52), kCaptureParagraph);
  }

  std::vector<std::uint8_t> Expected(Position p) const { return WithLens(capture_, tables_, p); }

  void ExpectScreen(Position p) {
    ASSERT_EQ(scene_test::Screen(machine_), Expected(p)) << "lens at " << p;
    // The 1536 bytes between the picture's end and the end of its 64 KB segment must keep their
    // marker.
    for (std::uint32_t a = 64000; a < 65536; ++a) {
      ASSERT_EQ(machine_.memory().Read8(scene_test::kScreenLinear + a), kOffScreenMarker)
          << "lens at " << p << " wrote past the screen at " << a;
    }
  }

  pc::Machine machine_;
  std::vector<std::uint8_t> capture_;
  LensTables tables_ = driver::BuildLensTables();
};

// Each frame's disc covers the previous frame's zone, so after every frame only the current zone
// differs from the plain picture.
TEST_F(DrawLensTest, EveryFrameOfThePathLeavesOnlyTheCurrentZoneMagnified) {
  for (const Position p : LensFrames()) {
    Draw(p);
    ExpectScreen(p);
    // A failed ASSERT leaves only the helper it stands in, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
}

// At the top and bottom of the rectangle the disc's outer rows fall off the screen and are
// skipped; the zone itself is drawn whole.
TEST_F(DrawLensTest, RowsOffTheScreenAreSkipped) {
  for (const Position p : {Position{52, 39}, Position{268, 39}, Position{52, 161},
                           Position{268, 161}, Position{160, 100}}) {
    // These positions lie too far apart for one disc to cover the zone before it, so each starts
    // from the plain picture again.
    SetUp();
    Draw(p);
    ExpectScreen(p);
    if (HasFatalFailure()) return;
  }
}

// Counts the displayed frames that look like the first one, until one differs.
struct StillFrames : pc::FrameSink {
  std::vector<std::uint8_t> first;
  int unchanged = 0;
  bool changed = false;
  void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t> rgb) override {
    // The first frame is also compared with itself, so it counts as one of the unchanged ones.
    if (first.empty()) first.assign(rgb.begin(), rgb.end());
    if (changed || !std::ranges::equal(rgb, first)) {
      changed = true;
      return;
    }
    ++unchanged;
  }
};

TEST(LensScene, HoldsStillThenBouncesFor1050Frames) {
  pc::Machine machine;
  testing_support::RunIntroPart(
      machine, [&](driver::SceneContext& ctx, const driver::MusicControlData&) {
        ctx.vga.SetMode13();
        const std::vector<std::uint8_t> capture = scene_test::RandomBytes(64000, 255, 9);
        machine.memory().WriteBytes(ctx.catalogue.CaptureArea().linear(), capture);
        machine.memory().WriteBytes(scene_test::kScreenLinear, capture);

        StillFrames still;
        scene_test::FrameCounter frames(ctx, machine);
        EXPECT_EQ(frames.Count([&] {
          machine.vga().AttachFrameSink(&still);
          driver::LensScene(ctx, ctx.catalogue.CaptureParagraph());
        }),
                  35 + 1050);
        // The sink is a local of this function and the machine outlives it, so it has to be
        // detached before the function returns.
        machine.vga().AttachFrameSink(nullptr);
        // The 35 still retraces, and the frame before the first frame's own retrace.
        EXPECT_EQ(still.unchanged, 36);
        // The scene leaves its last lens on the screen, at the position where the path test ends.
        EXPECT_EQ(scene_test::Screen(machine),
                  WithLens(capture, driver::BuildLensTables(), Position{267, 139}));
      });
}

}  // namespace
