// Where the card says the beam is, checked on the events a program sees through input status 1:
// the first read that finds vertical retrace, and the write that follows a wait for display
// enable. Lines count from the first displayed line, dots from a line's first displayed dot.
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

struct Mode {
  const char* name;
  std::uint8_t set_mode;  // 0: as at power-on
  int dots_per_line;
  double dots_per_io_cycle;  // the dot clock over one bus cycle of 1 us
};
constexpr Mode kModes[] = {{"03h at power-on", 0, 900, 28.322}, {"13h", 0x13, 800, 25.175}};

class BeamPositionTest : public VgaCardTest {
 protected:
  pc::BeamPosition Now() { return m.vga().BeamAt(m.clock().now()); }
};

TEST_F(BeamPositionTest, TheFirstReadThatSeesRetraceLiesOnTheFirstRetraceLine) {
  for (const Mode& mode : kModes) {
    if (mode.set_mode) SetMode(mode.set_mode);
    WaitRetraceEnd();
    while (!(Status() & pc::kStatusVerticalRetrace)) {
    }
    const pc::BeamPosition at = Now();
    EXPECT_EQ(m.vga().timing().dots_per_line, mode.dots_per_line) << mode.name;
    EXPECT_EQ(at.line, m.vga().timing().retrace_start_line) << mode.name;
    // The read before it came one bus cycle earlier, on the line above.
    EXPECT_LT(at.dot, mode.dots_per_io_cycle) << mode.name;
  }
}

// Display enable comes back at dot 0 of a displayed line; the read that sees it falls within the
// bus cycle after that, and the write the program makes next one bus cycle later still.
TEST_F(BeamPositionTest, AWriteAfterAWaitForDisplayEnableLiesOneBusCycleIntoTheLine) {
  for (const Mode& mode : kModes) {
    if (mode.set_mode) SetMode(mode.set_mode);
    WaitRetraceEnd();
    for (int line = 0; line < 3; ++line) {
      WaitBlank();
      while (Status() & pc::kStatusDisplayDisabled) {
      }
      const pc::BeamPosition read = Now();
      m.Out8(pc::kDacWriteIndexPort, 0);
      const pc::BeamPosition write = Now();
      EXPECT_EQ(write.line, read.line) << mode.name;
      EXPECT_LT(write.line, m.vga().timing().display_lines) << mode.name;
      EXPECT_GE(read.dot, 0) << mode.name;
      EXPECT_LT(read.dot, mode.dots_per_io_cycle) << mode.name;
      EXPECT_GE(write.dot, mode.dots_per_io_cycle - 1) << mode.name;
      EXPECT_LT(write.dot, 2 * mode.dots_per_io_cycle) << mode.name;
    }
  }
}

// The frame sink hears of a frame as the beam reaches its dot 0, and the card can say in advance
// when the next one comes.
TEST_F(BeamPositionTest, FramesBeginAtLineZeroDotZeroWhenTheCardForetoldIt) {
  struct Begins : pc::FrameSink {
    pc::Vga* vga = nullptr;
    std::vector<pc::Nanos> times;
    std::vector<pc::BeamPosition> at, just_before;
    std::vector<pc::Nanos> foretold;
    void FrameBegins(std::uint64_t, pc::Nanos time) override {
      times.push_back(time);
      at.push_back(vga->BeamAt(time));
      just_before.push_back(vga->BeamAt(time - 1));
      const pc::BeamPosition here = vga->BeamAt(time);
      foretold.push_back(vga->WhenBeamAt({here.frame + 1, 0, 0}));
    }
    void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t>) override {}
  } begins;
  begins.vga = &m.vga();
  m.vga().AttachFrameSink(&begins);
  SetMode(0x13);
  m.RunFor(60'000'000);
  m.vga().AttachFrameSink(&frames);
  ASSERT_GE(begins.times.size(), 4u);
  for (std::size_t i = 1; i < begins.times.size(); ++i) {
    EXPECT_EQ(begins.at[i].line, 0);
    EXPECT_EQ(begins.at[i].dot, 0);
    EXPECT_EQ(begins.at[i].frame, begins.at[i - 1].frame + 1);
    EXPECT_EQ(begins.just_before[i].frame, begins.at[i - 1].frame);
    EXPECT_EQ(begins.just_before[i].line, 448);
    EXPECT_EQ(begins.just_before[i].dot, 799);
    // Frame 0 began in text mode; the mode set came during it.
    if (i >= 2) {
      EXPECT_EQ(begins.foretold[i - 1], begins.times[i]);
    }
  }
}

// A position asked for afterwards is the one the beam had then, across a change of mode.
TEST_F(BeamPositionTest, ThePastKeepsItsPositionsAfterTheRasterChanges) {
  std::vector<std::pair<pc::Nanos, pc::BeamPosition>> seen;
  for (int i = 0; i < 40; ++i) {
    m.RunFor(3'000'001);
    seen.push_back({m.clock().now(), Now()});
  }
  SetMode(0x13);
  for (int i = 0; i < 3; ++i) NextFrame();
  for (const auto& [time, position] : seen) {
    EXPECT_EQ(m.vga().BeamAt(time), position) << time;
  }
  // Positions in text mode step by 900 dots a line at 28.322 MHz.
  const auto [t0, p0] = seen.front();
  const auto [t1, p1] = seen.back();
  const double dots =
      ((double(p1.frame) - double(p0.frame)) * 449 + (p1.line - p0.line)) * 900 + (p1.dot - p0.dot);
  EXPECT_NEAR(dots, double(t1 - t0) * 28.322e6 / 1e9, 1.0);
}

}  // namespace
}  // namespace vga_card
