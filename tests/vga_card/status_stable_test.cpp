// A wait loop on input status 1 is taken in one step up to the time the card names as the next
// change of the bits the loop tests, across line starts and frame ends as well as inside a line.
// That time must be exact: every read before it answers as the read now, and one at it does not.
#include "vga_card_fixture.h"

namespace vga_card {
namespace {

class StatusStableTest : public VgaCardTest {
 protected:
  // The status a read would see at the clock's time, without the read's own bus cycle.
  std::uint8_t StatusNow() { return m.vga().In8(pc::kInputStatus1Port); }
  pc::Nanos StableUntil(std::uint8_t mask) {
    return m.vga().ReadStableUntil(pc::kInputStatus1Port, mask, m.clock().now());
  }

  // From the clock's time on, through the changes the card names one after the other.
  void FollowChanges(std::uint8_t mask, int changes) {
    constexpr pc::Nanos kIntoTheNewState[] = {0, 1, 999, 5'000, 31'000, 200};
    for (int n = 0; n < changes; ++n) {
      const pc::Nanos now = m.clock().now();
      const std::uint8_t was = StatusNow() & mask;
      const pc::Nanos until = StableUntil(mask);
      ASSERT_NE(until, pc::kNever);
      ASSERT_GT(until, now);
      for (pc::Nanos t = now + pc::kIoCycleNs; t < until; t += pc::kIoCycleNs) {
        m.clock().advance_to(t);
        ASSERT_EQ(StatusNow() & mask, was) << "at " << t << ", stable until " << until;
      }
      m.clock().advance_to(until - 1);
      ASSERT_EQ(StatusNow() & mask, was) << "just before " << until;
      m.clock().advance_to(until);
      ASSERT_NE(StatusNow() & mask, was) << "at " << until << ", named as the change";
      m.clock().advance(kIntoTheNewState[n % std::size(kIntoTheNewState)]);
    }
  }
};

TEST_F(StatusStableTest, NamesTheNextChangeOfTheTestedBitsExactly) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{0x13}}) {
    if (mode != 0) SetMode(mode);
    // The mode set wrote the raster's registers; they take effect at the next line start.
    m.clock().advance(100 * pc::kIoCycleNs);
    for (const std::uint8_t mask :
         {pc::kStatusDisplayDisabled, pc::kStatusVerticalRetrace,
          std::uint8_t{pc::kStatusDisplayDisabled | pc::kStatusVerticalRetrace},
          std::uint8_t{0xFF}}) {
      SCOPED_TRACE(testing::Message() << "mode " << int{mode} << ", mask " << int{mask});
      FollowChanges(mask, 30);
    }
  }
}

// Right after a register write that may move the raster (here the other dot clock), the card
// names no more than the start of the next line, and what it names holds; from there on it is
// exact again, for the new raster.
TEST_F(StatusStableTest, AfterARasterWriteOnlyTheRestOfTheLineIsNamed) {
  SetMode(0x13);
  WaitRetraceEnd();
  m.Out8(pc::kMiscOutputWritePort, m.In8(pc::kMiscOutputReadPort) ^ 0x04);
  const pc::Nanos now = m.clock().now();
  const std::uint8_t was = StatusNow() & pc::kStatusVerticalRetrace;
  const pc::Nanos until = StableUntil(pc::kStatusVerticalRetrace);
  EXPECT_LT(until - now, 40'000u) << "a line lasts under 32 us";
  for (pc::Nanos t = now + pc::kIoCycleNs; t < until; t += pc::kIoCycleNs) {
    m.clock().advance_to(t);
    ASSERT_EQ(StatusNow() & pc::kStatusVerticalRetrace, was);
  }
  m.clock().advance_to(until);
  const int dots = m.vga().timing().dots_per_line;
  FollowChanges(pc::kStatusDisplayDisabled | pc::kStatusVerticalRetrace, 20);
  EXPECT_EQ(m.vga().timing().dots_per_line, dots);
  EXPECT_EQ(m.vga().timing().dot_clock_hz, pc::kDotClock28MHz);
}

// A display end moved below the beam while the frame's display is already over does not bring
// the display back in this frame: the lines down to it stay blank until the next frame begins.
TEST_F(StatusStableTest, ADisplayEndMovedDownInTheBlankingWaitsForTheNextFrame) {
  SetMode(0x13);
  WaitRetraceEnd();
  while (!(Status() & pc::kStatusVerticalRetrace)) {
  }
  WriteIndexed(pc::kCrtcIndexPort, 0x12, 0xAD);  // display end 1ADh: 430 lines
  m.clock().advance(40 * pc::kIoCycleNs);
  ASSERT_EQ(m.vga().timing().display_lines, 430);
  FollowChanges(pc::kStatusDisplayDisabled, 3);
}

// Bits the status never sets never change.
TEST_F(StatusStableTest, BitsThatNeverChangeStandForever) {
  EXPECT_EQ(StableUntil(0x06), pc::kNever);
  EXPECT_EQ(StableUntil(0), pc::kNever);
}

}  // namespace
}  // namespace vga_card
