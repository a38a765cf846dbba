// --io-trace-places: the lines of the I/O trace say where in the intro's source each access was
// made, as the routines of the intro name themselves and the calls are written.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli_end_to_end/recorded_run.h"
#include "host/host_test_support.h"

namespace {

using host_test::ReadFile;
using host_test::RunLatchwork;
using host_test::TempDir;

// One frame's time from the first displayed line to the next frame's: 400 lines before the frame
// log's time, 449 lines in all.
constexpr double kLineNs = 800 / 25.175e6 * 1e9;
constexpr std::uint64_t kBrightenedFrame = 360;  // the rotozoom's zoom to white

std::string SourceLine(const std::string& file, int number) {
  std::istringstream text(ReadFile(std::string(LATCHWORK_SOURCE_DIR) + "/" + file));
  std::string line;
  for (int n = 1; n <= number && std::getline(text, line); ++n) {
  }
  return line;
}

struct Place {
  std::string file;
  int line = 0;
  std::string chain;
};

// " at FILE:LINE in CHAIN" at the end of a trace line.
Place PlaceOf(const std::string& line) {
  Place place;
  const auto at = line.find(" at ");
  const auto in = line.find(" in ");
  if (at == std::string::npos || in == std::string::npos) return place;
  const std::string where = line.substr(at + 4, in - at - 4);
  const auto colon = where.rfind(':');
  place.file = where.substr(0, colon);
  place.line = std::stoi(where.substr(colon + 1));
  place.chain = line.substr(in + 4);
  return place;
}

TEST(IoTracePlaces, APaletteLoadOfTheRotozoomNamesTheRoutineAndTheLineThatLoadsIt) {
  TempDir dir;
  const auto run = RunLatchwork("--io-trace '" + (dir / "trace.txt") +
                                "' --io-trace-places --frame-log '" + (dir / "frames.jsonl") +
                                "' --stop-after-frames " + std::to_string(kBrightenedFrame + 2));
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const auto frames = cli_test::ParseFrameLog(ReadFile(dir / "frames.jsonl"));
  ASSERT_GT(frames.size(), kBrightenedFrame);
  ASSERT_EQ(frames[kBrightenedFrame].scene, "rotozoom");
  const double begin = double(frames[kBrightenedFrame].time_ns) - 400 * kLineNs;
  const double end = begin + 449 * kLineNs;

  std::istringstream trace(ReadFile(dir / "trace.txt"));
  int brightened = 0;
  bool set_up_seen = false;
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    double time = 0;
    std::string dir_word, width, port;
    fields >> time >> dir_word >> width >> port;
    if (port != "03c7" && port != "03c8" && port != "03c9") continue;
    const Place place = PlaceOf(line);
    const bool set_up = place.chain.ends_with("> RotozoomScene > RotozoomSetUp > LoadPalette");
    const bool in_frame = time >= begin && time < end;
    if (!set_up && !in_frame) continue;  // the BIOS's mode sets load the DAC too
    SCOPED_TRACE(line);
    if (in_frame) {
      EXPECT_TRUE(place.chain.ends_with("> RotozoomScene > ZoomToWhitePhase > BrightenEntry"));
      ++brightened;
    }
    set_up_seen = set_up_seen || set_up;
    // The text of the line named holds the access: the DAC's port is written there.
    EXPECT_EQ(place.file, "src/vga/vga_layer.cpp");
    EXPECT_NE(SourceLine(place.file, place.line).find("face_.", 0), std::string::npos);
    EXPECT_NE(SourceLine(place.file, place.line).find("kDac"), std::string::npos)
        << place.file << ":" << place.line << " " << SourceLine(place.file, place.line);
  }
  EXPECT_TRUE(set_up_seen) << "the scene's palette goes in as it is set up";
  EXPECT_GE(brightened, 256 * 5) << "every entry is read and written back";
}

// Without the option the trace is as it always was: no line says where.
TEST(IoTracePlaces, WithoutTheOptionNoLineSaysWhere) {
  TempDir dir;
  const auto run = RunLatchwork("--io-trace '" + (dir / "trace.txt") + "' --stop-after-frames 20");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string trace = ReadFile(dir / "trace.txt");
  EXPECT_GT(trace.size(), 1000u);
  EXPECT_EQ(trace.find(" at "), std::string::npos);
}

}  // namespace
