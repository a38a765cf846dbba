// The scenes the intro marks, as the frame log and --list-scenes give them, against what the
// screen itself shows; and --start-at, which begins the recordings at a scene or a frame.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/scenes.h"
#include "host/core/audio_feed.h"
#include "recorded_run.h"
#include "scene_timeline.h"

namespace {

using cli_test::FrameEntry;

struct SceneSpan {
  std::string name;
  std::size_t first = 0;
  std::size_t last = 0;
};

std::vector<SceneSpan> SpansOf(const std::vector<FrameEntry>& frames) {
  std::vector<SceneSpan> spans;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (spans.empty() || spans.back().name != frames[i].scene)
      spans.push_back({frames[i].scene, i, i});
    spans.back().last = i;
  }
  return spans;
}

const SceneSpan& Named(const std::vector<SceneSpan>& spans, std::string_view name) {
  for (const SceneSpan& s : spans) {
    if (s.name == name) return s;
  }
  static const SceneSpan none;
  return none;
}

bool Within(std::size_t frame, const SceneSpan& s) {
  return frame >= s.first && frame <= s.last;
}

TEST(SceneMarks, EveryFrameBelongsToOneSceneInTheIntrosOrder) {
  const auto& run = cli_test::RunWithCard();
  ASSERT_EQ(run.process.exit_code, 0);
  const std::vector<SceneSpan> spans = SpansOf(run.frames);
  ASSERT_EQ(spans.size(), driver::kSceneNames.size());
  for (std::size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(spans[i].name, driver::kSceneNames[i]);
}

// Each scene's span holds the pictures that the screen says are that scene's.
TEST(SceneMarks, EachSceneHoldsItsOwnPictures) {
  const auto& f = cli_test::RunWithCard().frames;
  const std::vector<SceneSpan> spans = SpansOf(f);
  const cli_test::SceneTimeline t = cli_test::FindTimeline(f);
  const SceneSpan& boot = Named(spans, driver::kBootScene);
  // The boot begins on the power-on text screen and ends with the mode set, before any picture.
  EXPECT_FALSE(f[boot.first].graphics);
  EXPECT_LT(boot.last, t.rotozoom);
  EXPECT_TRUE(Within(t.rotozoom, Named(spans, driver::kRotozoomScene)));
  EXPECT_TRUE(Within(t.first_white, Named(spans, driver::kRotozoomScene)));
  EXPECT_TRUE(Within(t.plasma, Named(spans, driver::kPlasmaScene)));
  EXPECT_TRUE(Within(t.lens_wait, Named(spans, driver::kLensScene)));
  EXPECT_TRUE(Within(t.lens, Named(spans, driver::kLensScene)));
  EXPECT_TRUE(Within(t.scroller, Named(spans, driver::kScrollerScene)));
  EXPECT_TRUE(Within(t.fade, Named(spans, driver::kScrollerScene)));
  const SceneSpan& end = Named(spans, driver::kEndScene);
  EXPECT_EQ(end.last + 1, f.size());
  for (std::size_t i = end.first; i <= end.last; ++i) EXPECT_FALSE(f[i].graphics) << i;
}

TEST(SceneMarks, ListScenesPrintsTheFrameLogsScenesWithTheirTimes) {
  const auto& f = cli_test::RunWithCard().frames;
  const host_test::BinaryRun listed = host_test::RunLatchwork("--list-scenes");
  ASSERT_EQ(listed.exit_code, 0) << listed.standard_error;
  std::istringstream table(listed.standard_output);
  std::string header;
  std::getline(table, header);
  EXPECT_NE(header.find("first frame"), std::string::npos);
  for (const SceneSpan& span : SpansOf(f)) {
    std::string name;
    std::size_t first = 0, last = 0;
    double start = 0, length = 0;
    ASSERT_TRUE(table >> name >> first >> last >> start >> length);
    EXPECT_EQ(name, span.name);
    EXPECT_EQ(first, span.first);
    EXPECT_EQ(last, span.last);
    const double begun = static_cast<double>(f[span.first].time_ns) / 1e9;
    EXPECT_LT(start, begun) << "a frame's log time is when it ended";
    EXPECT_GT(start, begun - 0.0143);
    EXPECT_GT(length, 0);
  }
}

// The frames and the sound from the start point on are those of a run from power-on.
TEST(StartAt, RecordsFromASceneOrAFrameWhatAPlainRunRecordsThere) {
  const auto& plain = cli_test::RunWithCard();
  const std::vector<SceneSpan> spans = SpansOf(plain.frames);
  const std::size_t lens = Named(spans, driver::kLensScene).first;
  struct Case {
    std::string start_at;
    std::size_t first;
  };
  for (const Case& c : {Case{"lens", lens}, Case{"700", 700}}) {
    host_test::TempDir dir;
    const std::size_t stop = c.first + 40;
    const host_test::BinaryRun run = host_test::RunLatchwork(
        "--headless --start-at " + c.start_at + " --stop-after-frames " + std::to_string(stop) +
        " --frame-log '" + (dir / "log") + "' --wav '" + (dir / "wav") + "'");
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const auto frames = cli_test::ParseFrameLog(host_test::ReadFile(dir / "log"));
    ASSERT_EQ(frames.size(), stop - c.first) << c.start_at;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      ASSERT_EQ(frames[k].hash, plain.frames[c.first + k].hash) << c.start_at << " frame " << k;
      ASSERT_EQ(frames[k].time_ns, plain.frames[c.first + k].time_ns);
    }
    // The sound begins with the start frame: the plain run's samples from where that frame began,
    // its 400 displayed lines of 800 dots before the time its record gives.
    const std::string wav = host_test::ReadFile(dir / "wav");
    ASSERT_GT(wav.size(), 44u + 4 * 1000);
    constexpr pc::Nanos kDisplayedLinesNs = 400ull * 800 * 1'000'000'000 / 25'175'000;
    const auto begun = static_cast<pc::Nanos>(plain.frames[c.first].time_ns) - kDisplayedLinesNs;
    const std::size_t plain_at = 44 + 4 * static_cast<std::size_t>(host::AudioFramesUntil(begun));
    EXPECT_TRUE(plain.wav.compare(plain_at, 4 * 1000, wav, 44, 4 * 1000) == 0) << c.start_at;
  }
}

TEST(StartAt, APointTheRunNeverReachesIsAFailureThatLeavesNothing) {
  host_test::TempDir dir;
  const host_test::BinaryRun run = host_test::RunLatchwork(
      "--headless --start-at end --stop-after-frames 100 --frame-log '" + (dir / "log") + "'");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_error.find("--start-at"), std::string::npos) << run.standard_error;
  EXPECT_FALSE(std::filesystem::exists(dir / "log"));
}

}  // namespace
