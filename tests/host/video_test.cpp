#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "driver/end_screen.h"
#include "host/core/audio_feed.h"
#include "host/recordings/video_export.h"
#include "host_test_support.h"

namespace {

using host_test::TempDir;

struct Stream {
  double frame_rate = 0;
  double duration = 0;
};

// "HH:MM:SS.fraction", as Matroska keeps a stream's length.
double ClockSeconds(const std::string& text) {
  double h = 0, m = 0, sec = 0;
  return std::sscanf(text.c_str(), "%lf:%lf:%lf", &h, &m, &sec) == 3 ? h * 3600 + m * 60 + sec : 0;
}

// codec_type -> stream, as ffprobe reads the file.
std::map<std::string, Stream> Probe(const std::string& path) {
  const std::string command =
      "ffprobe -v error -show_entries stream=codec_type,r_frame_rate,duration:stream_tags=DURATION"
      " -of csv=p=0 '" +
      path + "'";
  std::map<std::string, Stream> streams;
  FILE* pipe = ::popen(command.c_str(), "r");
  char line[256];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    std::stringstream fields(line);
    std::string type, rate, duration, tagged;
    std::getline(fields, type, ',');
    std::getline(fields, rate, ',');
    std::getline(fields, duration, ',');
    std::getline(fields, tagged);
    Stream s;
    const auto slash = rate.find('/');
    if (slash != std::string::npos && std::stod(rate.substr(slash + 1)) != 0) {
      s.frame_rate = std::stod(rate.substr(0, slash)) / std::stod(rate.substr(slash + 1));
    }
    s.duration =
        duration.empty() || duration[0] == 'N' ? ClockSeconds(tagged) : std::stod(duration);
    streams[type] = s;
  }
  if (pipe != nullptr) ::pclose(pipe);
  return streams;
}

constexpr double kMachineFrameRate = 25175000.0 / 359200.0;

void ExpectMachinePaceWithMatchingSound(const std::string& path, int frames) {
  const auto streams = Probe(path);
  ASSERT_TRUE(streams.count("video")) << path;
  ASSERT_TRUE(streams.count("audio")) << path;
  EXPECT_NEAR(streams.at("video").frame_rate, kMachineFrameRate, 1e-3);
  const double length = frames / kMachineFrameRate;
  EXPECT_NEAR(streams.at("video").duration, length, 1.5 / kMachineFrameRate);
  // Within what the audio codec's own framing adds.
  EXPECT_NEAR(streams.at("audio").duration, length, 0.05);
}

// The file says how its colours are encoded (BT.601, limited range), and a player that goes by
// that gets the frame's own greys back: frame f of the test run is grey f throughout.
void ExpectColoursAsEncoded(const TempDir& dir, const std::string& path) {
  FILE* pipe = ::popen(("ffprobe -v error -select_streams v -show_entries "
                        "stream=color_space,color_range -of csv=p=0 '" +
                        path + "'")
                           .c_str(),
                       "r");
  char line[128] = {};
  const bool read = pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr;
  if (pipe != nullptr) ::pclose(pipe);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(line), "tv,smpte170m\n");
  for (const int frame : {0, 139}) {
    const std::string still = dir / ("still-" + std::to_string(frame) + ".png");
    const std::string decode = "ffmpeg -v error -i '" + path + "' -vf 'select=eq(n\\," +
                               std::to_string(frame) + ")' -frames:v 1 -y '" + still + "'";
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
    const auto png = host_test::DecodePng(still);
    ASSERT_FALSE(png.rgb.empty());
    const std::size_t middle = (std::size_t(png.height / 2) * png.width + png.width / 2) * 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(png.rgb[middle + c], frame, 2) << "frame " << frame;
  }
}

TEST(VideoExport, EncodesFramesAndSoundAtTheMachinesFrameRate) {
  if (host::FindOnPath("ffmpeg").empty() || host::FindOnPath("ffprobe").empty()) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  TempDir dir;
  constexpr int kFrames = 140;  // two seconds
  for (const char* name : {"run.mp4", "run.webm"}) {
    SCOPED_TRACE(name);
    host::RecordingRequest o;
    o.video_path = dir / name;
    std::string error;
    host::StopSwitch stop;
    const auto target = host::ResolveOutput("--video", o.video_path, error);
    ASSERT_TRUE(target) << error;
    auto video = host::VideoExport::Start(*target, o.video_format(), 2, kFrames, stop, error);
    ASSERT_TRUE(video) << error;
    std::vector<std::uint8_t> rgb(pc::FrameSink::kRgbBytes);
    // A tone a little longer than the picture, delivered in host-tick chunks: the export cuts
    // it to the picture's length.
    std::vector<std::int16_t> tone(2 * 220);
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<std::int16_t>((i / 2) % 100 * 300);
    pc::FrameRecord record;
    for (int f = 0; f < kFrames; ++f) {
      std::fill(rgb.begin(), rgb.end(), static_cast<std::uint8_t>(f));
      record.number = static_cast<std::uint64_t>(f);
      record.time = static_cast<pc::Nanos>((f + 1) * 1e9 / kMachineFrameRate);
      for (int i = 0; i < 3; ++i) video->Audio(tone, host::kAudioRateHz);
      video->FrameDone(record, rgb);
    }
    EXPECT_FALSE(std::filesystem::exists(o.video_path)) << "named only when complete";
    ASSERT_TRUE(host::Commit(*video, error)) << error;
    ExpectMachinePaceWithMatchingSound(o.video_path, kFrames);
    ExpectColoursAsEncoded(dir, o.video_path);
  }
}

TEST(VideoExport, AnAbandonedExportLeavesNothingBehind) {
  if (host::FindOnPath("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  std::string error;
  host::StopSwitch stop;
  const auto target = host::ResolveOutput("--video", dir / "run.mkv", error);
  ASSERT_TRUE(target) << error;
  auto video = host::VideoExport::Start(*target, host::VideoFormat::kMkv, 2, 0, stop, error);
  ASSERT_TRUE(video) << error;
  const std::vector<std::uint8_t> rgb(pc::FrameSink::kRgbBytes, 7);
  video->FrameDone({}, rgb);
  video.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(VideoExport, AShortHeadlessRunOfTheIntroBecomesAVideo) {
  if (host::FindOnPath("ffprobe").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  constexpr int kFrames = 70;
  // A first look through the frame log: a build whose display makes no frames has no video.
  const auto probe =
      host_test::RunLatchwork("--stop-after-frames 1 --frame-log '" + (dir / "probe.jsonl") + "'");
  ASSERT_EQ(probe.exit_code, 0) << probe.standard_error;
  if (host_test::ReadFile(dir / "probe.jsonl").empty()) {
    GTEST_SKIP() << "the display of this build produces no frames yet";
  }
  const auto run = host_test::RunLatchwork("--stop-after-frames " + std::to_string(kFrames) +
                                           " --video '" + (dir / "intro.mp4") + "'");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(run.standard_error.find("70 frames"), std::string::npos) << run.standard_error;
  ExpectMachinePaceWithMatchingSound(dir / "intro.mp4", kFrames);
}

// Five seconds at the machine's frame rate.
constexpr int kEndHoldFrames = 350;

TEST(VideoExport, AWholeRunEndsWithFiveSecondsOfTheEndScreen) {
  if (host::FindOnPath("ffprobe").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  // A key in the lens scene makes the scroll one frame long, and the run short.
  const auto run = host_test::RunLatchwork("--key-at 1500 --scale 1 --video '" + (dir / "run.mp4") +
                                           "' --frame-log '" + (dir / "frames.jsonl") + "'");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string log = host_test::ReadFile(dir / "frames.jsonl");
  const int logged = static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  ASSERT_GT(logged, 2000);
  // The frame log ends with the program; the video goes on for five seconds more.
  ExpectMachinePaceWithMatchingSound(dir / "run.mp4", logged + kEndHoldFrames);

  const std::string read_back = "ffmpeg -v error -sseof -0.2 -i '" + (dir / "run.mp4") +
                                "' -frames:v 1 -y '" + (dir / "last.png") + "'";
  ASSERT_EQ(std::system(read_back.c_str()), 0);
  const auto png = host_test::DecodePng(dir / "last.png");
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 240);
  // Each text row is 9.6 lines of the 320 x 240 picture and each character 4 pixels: a row with
  // text is lit up to where its text ends and dark beyond, an empty row dark throughout (the row
  // under the text, where the cursor blinks, is left out).
  const auto& text = driver::EndScreenText();
  for (int row = 0; row < 25; ++row) {
    if (row == driver::kEndScreenLines) continue;
    const std::string_view line = row < driver::kEndScreenLines ? text[row] : "";
    const int length = static_cast<int>(line.find_last_not_of(' ') + 1);
    int lit = 0, rightmost = -1;
    for (int y = row * 96 / 10 + 1; y < (row + 1) * 96 / 10 - 1; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (png.rgb[(std::size_t(y) * 320 + x) * 3 + 1] < 70) continue;
        ++lit;
        rightmost = std::max(rightmost, x);
      }
    }
    SCOPED_TRACE(testing::Message() << "row " << row << ": \"" << line << "\"");
    if (length == 0) {
      EXPECT_EQ(lit, 0);
    } else {
      EXPECT_GT(lit, 0);
      EXPECT_GE(rightmost, (length - 1) * 4);
      EXPECT_LT(rightmost, length * 4 + 2);
    }
  }
}

}  // namespace
