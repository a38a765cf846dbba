// The beam as a program sees it through input status 1, polled once per bus cycle.
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

constexpr double kFramePeriodNs = 1e9 / 70.086;
constexpr double kLineNs = 800 / 25.175e6 * 1e9;  // also 900 dots at 28.322 MHz, to 0.2 ns
constexpr double kTextLineNs = 900 / 28.322e6 * 1e9;
constexpr double kDisplayNs = 640 / 25.175e6 * 1e9;
constexpr double kPollNs = 1000;

struct Edges {
  std::vector<pc::Nanos> rise, fall;
};

class BeamTimingTest : public VgaCardTest {
 protected:
  // Polls until `rises` rising edges of `bit` have been seen.
  Edges Watch(std::uint8_t bit, int rises) {
    Edges e;
    bool was = Status() & bit;
    while (static_cast<int>(e.rise.size()) < rises) {
      const bool is = Status() & bit;
      if (is && !was) e.rise.push_back(m.clock().now());
      if (!is && was && !e.rise.empty()) e.fall.push_back(m.clock().now());
      was = is;
    }
    return e;
  }
};

TEST_F(BeamTimingTest, RetraceAndBlankingComeAtTheRateOfTheMode) {
  struct Case {
    const char* mode;
    std::uint8_t set_mode;  // 0: as at power-on
  };
  for (const Case c : {Case{"03h at power-on", 0}, Case{"13h", 0x13}}) {
    if (c.set_mode) SetMode(c.set_mode);
    const Edges retrace = Watch(pc::kStatusVerticalRetrace, 4);
    for (std::size_t i = 1; i < retrace.rise.size(); ++i) {
      EXPECT_NEAR(double(retrace.rise[i] - retrace.rise[i - 1]), kFramePeriodNs, kPollNs) << c.mode;
    }
    // Retrace covers lines 412 and 413 of the frame that began last.
    EXPECT_NEAR(double(retrace.rise.back() - frames.opening), 412 * kLineNs, kPollNs) << c.mode;
    EXPECT_NEAR(double(retrace.fall[0] - retrace.rise[0]), 2 * kLineNs, kPollNs) << c.mode;

    WaitRetraceEnd();
    const Edges blank = Watch(pc::kStatusDisplayDisabled, 400);
    for (std::size_t i = 1; i < blank.rise.size(); ++i) {
      ASSERT_NEAR(double(blank.rise[i] - blank.rise[i - 1]), kLineNs, kPollNs) << c.mode << i;
      ASSERT_NEAR(double(blank.rise[i] - blank.fall[i - 1]), kDisplayNs, kPollNs) << c.mode << i;
    }
    // The 400th displayed line ends the frame's active area; the next rise waits for a new frame.
    const Edges next = Watch(pc::kStatusDisplayDisabled, 1);
    EXPECT_NEAR(double(next.rise[0] - blank.rise.back()), (449 - 399) * kLineNs, kPollNs) << c.mode;
  }
}

// Text mode from power-on: 900 dots at 28.322 MHz per line, the first line starting at time 0.
TEST_F(BeamTimingTest, FramesAreNumberedAndTimedFromPowerOn) {
  std::vector<pc::FrameRecord> records;
  struct Log : pc::FrameSink {
    std::vector<pc::FrameRecord>& out;
    explicit Log(std::vector<pc::FrameRecord>& o) : out(o) {}
    void FrameDone(const pc::FrameRecord& r, std::span<const std::uint8_t>) override {
      out.push_back(r);
    }
  } log(records);
  m.vga().AttachFrameSink(&log);
  m.RunFor(pc::Nanos(3.5 * kFramePeriodNs));
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].number, i);
    EXPECT_NEAR(double(records[i].time), (i * 449 + 400) * kTextLineNs, 1);
  }
}

}  // namespace
}  // namespace vga_card
