// What the unchained layout's operations put on the bus, in order, read back from a register file.
#include "vga/unchained.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe.h"
#include "register_bench.h"

namespace {

using scroller_test::Event;
using scroller_test::Probe;
using scroller_test::RegisterBench;
using scroller_test::Render;
using Trace = std::vector<std::string>;

// Runs one operation of the unchained layout per case and compares the bus traffic, rendered as
// short strings, with the expected trace. In those strings '>' selects an index, '=' writes data,
// '?' is a value read back, and brackets mark index and data sent in one word. Window writes are
// not rendered, so tests that need them look at the probe's raw events. The machine is declared
// first because the other members are built on it.
struct Bench {
  pc::Machine machine;
  RegisterBench regs{machine};
  vga::VgaLayer layer{machine.face()};
  vga::Unchained screen{layer};
  Probe probe{machine};
};

TEST(Unchained, SplitLineWritesLineCompareAndItsOverflowBits) {
  struct Case {
    std::uint16_t line;
    std::uint8_t compare_low;
    bool bit8;
  };
  // 400 - 2 * line: bit 9 never comes up, bit 8 is set for lines 0..72.
  for (const Case c :
       {Case{0, 0x90, true}, Case{200, 0x00, false}, Case{72, 0x00, true}, Case{73, 0xFE, false}}) {
    SCOPED_TRACE(c.line);
    Bench b;
    // Every bit starts the other way round from where it must end.
    const std::uint8_t overflow = c.bit8 ? 0x0F : 0x1F;
    b.regs.crtc[0x07] = overflow;
    // Bit 6 here is bit 9 of the line compare. It must be cleared while the row height in the low
    // bits stays 1.
    b.regs.crtc[0x09] = 0x41;
    b.regs.attribute[0x10] = 0x41;
    b.screen.SetSplitLine(c.line);
    char compare[16], overflow_read[16], overflow_write[16];
    std::snprintf(compare, sizeof compare, "crtc=%02X", c.compare_low);
    std::snprintf(overflow_read, sizeof overflow_read, "crtc?%02X", overflow);
    std::snprintf(overflow_write, sizeof overflow_write, "crtc=%02X", overflow ^ 0x10);
    EXPECT_EQ(Render(b.probe.events),
              (Trace{"wait", "crtc>18", compare, "crtc>07", "wait", overflow_read, overflow_write,
                     "wait", "crtc>09", "crtc?41", "crtc=01", "wait", "attr<10", "attr?41",
                     "attr<61", "attr<20"}));
    EXPECT_EQ(b.regs.crtc[0x18], c.compare_low);
    EXPECT_EQ((b.regs.crtc[0x07] & 0x10) != 0, c.bit8);
    EXPECT_EQ(b.regs.crtc[0x09] & 0x40, 0);
    // Bit 5 is added to the 0x41 read back, which keeps the part below the split from being
    // panned. The closing index 0x20 turns the display's palette access on again.
    EXPECT_EQ(b.regs.attribute[0x10], 0x61);
    EXPECT_EQ(b.regs.attribute_index, 0x20);
  }
}

TEST(Unchained, DisplayStartWritesAddressThenPanningInTheBlank) {
  struct Case {
    std::uint16_t x, y;
    std::uint16_t start;
    std::uint8_t pan;
  };
  // The start is y * 160 + x / 4 and the panning is twice the remainder of x: 5,200 gives 32000 +
  // 1 and 2. Row 410 passes 64K, so 65600 wraps to 64.
  for (const Case c :
       {Case{5, 200, 32001, 2}, Case{320, 250, 40080, 0}, Case{7, 0, 1, 6}, Case{0, 410, 64, 0}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Bench b;
    b.screen.SetDisplayStart(c.x, c.y);
    char high[16], low[16], pan[16];
    std::snprintf(high, sizeof high, "crtc[0C]=%02X", c.start >> 8);
    std::snprintf(low, sizeof low, "crtc[0D]=%02X", c.start & 0xFF);
    std::snprintf(pan, sizeof pan, "attr<%02X", c.pan);
    EXPECT_EQ(Render(b.probe.events), (Trace{high, low, "wait", "attr<13", pan, "attr<20"}));
    EXPECT_EQ(b.regs.attribute[0x13], c.pan);
    EXPECT_EQ(b.regs.attribute_index, 0x20);
  }
}

TEST(Unchained, MaxScanLineIsCappedAtThirtyOneAndWrittenWhole) {
  struct Case {
    std::uint16_t value;
    std::uint8_t written;
  };
  // 0x0105 comes out as 5, not 31, so the value is cut to its low byte before the cap applies.
  for (const Case c : {Case{40, 31}, Case{0, 0}, Case{31, 31}, Case{1, 1}, Case{0x0105, 5}}) {
    SCOPED_TRACE(c.value);
    Bench b;
    // The upper bits start set to show that they are overwritten: the trace has no read, and the
    // written byte carries none of them.
    b.regs.crtc[0x09] = 0xC1;
    b.screen.SetMaxScanLine(c.value);
    char data[16];
    std::snprintf(data, sizeof data, "crtc=%02X", c.written);
    EXPECT_EQ(Render(b.probe.events), (Trace{"crtc>09", data}));
  }
}

TEST(Unchained, PutPixelSelectsThePlaneAndTheByteOfTheWideRow) {
  struct Case {
    std::uint16_t x, y;
    const char* mask;
    std::uint32_t offset;
  };
  // The plane is x & 3 and the offset y * 160 + x / 4: 639,1 is plane 3, mask 8, at 160 + 159 =
  // 319. At 1,410 the offset 65600 wraps to 64.
  for (const Case c : {Case{639, 1, "seq[02]=08", 319}, Case{0, 0, "seq[02]=01", 0},
                       Case{6, 409, "seq[02]=04", 65441}, Case{1, 410, "seq[02]=02", 64}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Bench b;
    // The colour is wider than a byte, and only its low byte, 0xC5, may reach the window.
    b.screen.PutPixelX(c.x, c.y, 0x1C5);
    EXPECT_EQ(Render(b.probe.events), (Trace{c.mask}));
    ASSERT_EQ(b.probe.events.back().kind, Event::kWindowWrite);
    EXPECT_EQ(b.probe.events.back().address, c.offset);
    EXPECT_EQ(b.probe.events.back().value, 0xC5u);
  }
}

TEST(Unchained, WriteModesKeepTheShiftBitAndMaskTheirFields) {
  struct Case {
    std::uint16_t read_mode, write_mode;
    const char* written;
  };
  // The read mode keeps one bit, placed at bit 3, and the write mode two: 3 and 7 give 0x40 + 8 +
  // 3 = 0x4B.
  for (const Case c : {Case{0, 0, "gc[05]=40"}, Case{0, 1, "gc[05]=41"}, Case{1, 2, "gc[05]=4A"},
                       Case{3, 7, "gc[05]=4B"}}) {
    Bench b;
    b.screen.SetWriteMode(c.read_mode, c.write_mode);
    EXPECT_EQ(Render(b.probe.events), (Trace{c.written}));
  }
  Bench b;
  b.screen.LatchCopyOn();
  b.screen.LatchCopyOff();
  // All four planes are enabled before write mode 1 is chosen, so each latch copy reaches every
  // plane. Switching off restores only the write mode; the plane mask stays at 0x0F.
  EXPECT_EQ(Render(b.probe.events), (Trace{"seq>02", "seq=0F", "gc[05]=41", "gc[05]=40"}));
}

TEST(Unchained, ClearPlanesStopsShortOfTheLastDoubleword) {
  Bench b;
  b.screen.ClearPlanes();
  EXPECT_EQ(Render(b.probe.events), Trace{"seq[02]=0F"});
  std::uint32_t next = 0;
  for (const Event& e : b.probe.events) {
    if (e.kind != Event::kWindowWrite) continue;
    ASSERT_EQ(e.width, 32);
    ASSERT_EQ(e.address, next);
    ASSERT_EQ(e.value, 0u);
    next += 4;
  }
  // The writes must run without gaps from 0, and this end value also fails the test if none were
  // made. The bytes from 65532 on stay untouched.
  EXPECT_EQ(next, 65532u);
}

TEST(Unchained, WideUnchainedReprogramsModeThirteenAfterTheModeSet) {
  Bench b;
  // Mode 13h as the BIOS leaves it.
  b.regs.sequencer[0x04] = 0x0E;
  b.regs.crtc[0x14] = 0x40;
  b.regs.crtc[0x17] = 0xA3;
  // Everything after the mode set is the intro's own.
  constexpr pc::FarPtr kSpy{0x3000, 0};
  // The old vector has to be fetched before the spy is installed, or the spy would call itself.
  const pc::FarPtr bios = b.machine.cpu().Vector(0x10);
  std::vector<std::uint16_t> modes;
  b.machine.cpu().Register(kSpy, [&](pc::Regs& r) {
    modes.push_back(r.ax);
    b.machine.cpu().Call(bios, r);
    // Drops everything recorded up to the end of the BIOS call, so the trace below holds just the
    // reprogramming that follows.
    b.probe.Clear();
  });
  b.machine.cpu().SetVector(0x10, kSpy);
  b.screen.SetWideUnchained();
  EXPECT_EQ(modes, std::vector<std::uint16_t>{0x0013});
  // Each change keeps the other bits: 0x0E to 0x06 drops chain-4, 0x40 to 0x00 drops doubleword
  // addressing, and 0xA3 to 0xE3 turns on byte mode. Offset 0x50 is 80 words, giving rows of 160
  // bytes, or 640 pixels over four planes.
  EXPECT_EQ(Render(b.probe.events),
            (Trace{"seq>04", "seq?0E", "seq=06", "crtc>14", "crtc?40", "crtc=00", "crtc>17",
                   "crtc?A3", "crtc=E3", "crtc>13", "crtc=50", "seq[02]=0F"}));
}

}  // namespace
