// A frame gathered as the beam saw it, on a machine driven the way a program drives it: each
// access of the frame in one mark, known events where the card says the beam was, the palette
// load told with its length, the timer's interrupt, the scenes, the registers at both ends.
#include "host/core/beam_view/frame_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/core/beam_view/beam_view_page.h"
#include "host/core/scene_timeline.h"
#include "host/recordings/trace_fan_out.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace {

using host::AccessGroup;
using host::BeamMark;
using host::FrameView;

constexpr std::uint64_t kFrame = 3;  // 42.8 ms to 57.1 ms: the timer's first tick falls in it

// Counts the accesses of the span a frame turns out to have.
struct AccessTimes : pc::IoTraceSink {
  std::vector<pc::Nanos> times;
  void Access(pc::Nanos time, pc::IoDirection, int, std::uint16_t, std::uint16_t) override {
    times.push_back(time);
  }
};

// The display's frames to the scene timeline first, as the host's dispatch hands them on.
struct Frames : pc::FrameSink {
  host::SceneTimeline& scenes;
  host::FrameCollector& collector;
  Frames(host::SceneTimeline& s, host::FrameCollector& c) : scenes(s), collector(c) {}
  void FrameBegins(std::uint64_t number, pc::Nanos time) override {
    scenes.FrameBegins(number, time);
    collector.FrameBegins(number, time);
  }
  bool WantsPixels(std::uint64_t number) const override { return collector.WantsPixels(number); }
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override {
    collector.FrameDone(record, rgb);
  }
};

class FrameCollectorTest : public ::testing::Test {
 protected:
  FrameCollectorTest()
      : collector([](std::uint64_t f) { return f == kFrame; },
                  [this](FrameView& v) { views.push_back(v); }) {
    collector.Connect(m);
    collector.WatchScenes(&scenes);
    fan_out.Add(&collector);
    fan_out.Add(&all);
    m.SetIoTrace(fan_out.Sink());
    m.SetMarkSink(&scenes);
    m.vga().AttachFrameSink(&frames);
  }
  ~FrameCollectorTest() override {
    m.SetIoTrace(nullptr);
    m.SetMarkSink(nullptr);
    m.vga().AttachFrameSink(nullptr);
  }

  std::uint8_t Status() { return m.In8(pc::kInputStatus1Port); }
  std::uint64_t BeamFrame() { return m.vga().BeamAt(m.clock().now()).frame; }

  // What a program of the scroller's kind does in one frame.
  void PlayTheFrame() {
    pc::Regs r;
    r.ax = 0x13;
    m.Int86(0x10, r);
    // A scene marked during a frame is the next frame's.
    while (BeamFrame() < kFrame - 1) Status();
    m.Mark("plasma");
    while (BeamFrame() < kFrame) Status();
    // The display comes back at line 1: the start address moves in its first microseconds.
    while (!(Status() & pc::kStatusDisplayDisabled)) {
    }
    while (Status() & pc::kStatusDisplayDisabled) {
    }
    m.Out16(pc::kCrtcIndexPort, 0x120C);
    m.Mark("lens");
    // As the retrace begins, a palette load of two entries.
    while (!(Status() & pc::kStatusVerticalRetrace)) {
    }
    m.Out8(pc::kDacWriteIndexPort, 5);
    for (std::uint8_t c : {63, 0, 0, 0, 63, 0}) m.Out8(pc::kDacDataPort, c);
    while (BeamFrame() < kFrame + 2) Status();
  }

  const BeamMark& First(AccessGroup group, std::uint16_t port) {
    const auto& marks = views.at(0).marks;
    const auto it = std::find_if(marks.begin(), marks.end(), [&](const BeamMark& m) {
      return m.group == group && m.port == port;
    });
    EXPECT_NE(it, marks.end());
    return *it;
  }

  pc::Machine m;
  host::SceneTimeline scenes{"boot"};
  host::FrameCollector collector;
  Frames frames{scenes, collector};
  host::TraceFanOut fan_out;
  AccessTimes all;
  std::vector<FrameView> views;
};

TEST_F(FrameCollectorTest, EveryAccessOfTheFrameIsInOneMarkAndNoneFromOutside) {
  PlayTheFrame();
  ASSERT_EQ(views.size(), 1u) << "handed over once the next frame was displayed";
  const FrameView& v = views[0];
  EXPECT_EQ(v.number, kFrame);
  EXPECT_EQ(m.vga().BeamAt(v.begin), (pc::BeamPosition{kFrame, 0, 0}));
  EXPECT_EQ(m.vga().BeamAt(v.end), (pc::BeamPosition{kFrame + 1, 0, 0}));
  const auto inside = std::count_if(all.times.begin(), all.times.end(),
                                    [&](pc::Nanos t) { return t >= v.begin && t < v.end; });
  std::uint64_t marked = 0;
  for (const BeamMark& mark : v.marks) {
    if (mark.kind != BeamMark::Kind::kInterrupt) marked += mark.count;
    EXPECT_GE(mark.time, v.begin);
    EXPECT_LT(mark.last_time, v.end);
    EXPECT_EQ(mark.at, m.vga().BeamAt(mark.time));
  }
  EXPECT_EQ(marked, static_cast<std::uint64_t>(inside));
  EXPECT_EQ(v.width, 320);
  EXPECT_EQ(v.height, 400);
  EXPECT_EQ(v.rgb.size(), 320u * 400 * 3);
}

TEST_F(FrameCollectorTest, KnownEventsLieWhereTheBeamWas) {
  PlayTheFrame();
  const auto& marks = views.at(0).marks;
  // The first status read that sees the retrace lies on the first retrace line.
  const auto retrace = std::find_if(marks.begin(), marks.end(), [](const BeamMark& mark) {
    return mark.port == pc::kInputStatus1Port && (mark.value & pc::kStatusVerticalRetrace);
  });
  ASSERT_NE(retrace, marks.end());
  EXPECT_EQ(retrace->at.line, 412);
  EXPECT_LT(retrace->at.dot, 26);
  EXPECT_EQ(retrace->group, AccessGroup::kInputStatus);
  // One bus cycle after the read that saw the display back, 25 dots into line 1.
  const BeamMark& start = First(AccessGroup::kCrtc, pc::kCrtcIndexPort);
  EXPECT_EQ(start.at.line, 1);
  EXPECT_GE(start.at.dot, 25);
  EXPECT_LT(start.at.dot, 51);
  EXPECT_EQ(start.text, "CRTC 0Ch Start Address High ← 12h (start address now 1200h)");
}

TEST_F(FrameCollectorTest, ThePaletteLoadTheTimerAndTheScenesAreTold) {
  PlayTheFrame();
  const FrameView& v = views.at(0);
  EXPECT_EQ(First(AccessGroup::kDac, pc::kDacWriteIndexPort).text,
            "DAC write index ← 5, then 6 data bytes");
  EXPECT_EQ(v.finish.dac.entries[6], (std::array<std::uint8_t, 3>{0, 63, 0}));
  EXPECT_EQ(v.start.crtc.start_address(), 0);
  EXPECT_EQ(v.finish.crtc.start_address(), 0x1200);

  // The BIOS's timer tick: taken, then acknowledged by its handler one bus cycle later.
  const auto irq = std::find_if(v.marks.begin(), v.marks.end(), [](const BeamMark& mark) {
    return mark.kind == BeamMark::Kind::kInterrupt;
  });
  ASSERT_NE(irq, v.marks.end());
  EXPECT_EQ(irq->text, "Interrupt taken: IRQ 0 (timer) through vector 08h");
  const auto eoi = std::next(irq);
  ASSERT_NE(eoi, v.marks.end());
  EXPECT_EQ(eoi->text, "PIC end of interrupt");
  EXPECT_EQ(eoi->time, irq->time + pc::kIoCycleNs);

  EXPECT_EQ(v.scene, "plasma");
  EXPECT_NE(host::BeamViewPage(v, {}, {}).find(R"("scene":"plasma")"), std::string::npos);
  FrameView unnamed = v;
  unnamed.scene.clear();
  EXPECT_EQ(host::BeamViewPage(unnamed, {}, {}).find(R"("scene":)"), std::string::npos)
      << "no scene field where none is known";
}

}  // namespace
