// The port traffic read back in the chips' own words, and followed as exactly as the cards take
// it: the decoder's view of the VGA stays the card's through a whole run of the intro.
#include "host/core/beam_view/port_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/vga/vga.h"
#include "support/intro_harness.h"

namespace {

using host::AccessGroup;
using host::PortAccess;
using pc::IoDirection;

PortAccess Out(std::uint16_t port, std::uint16_t value, int width = 8) {
  return {0, IoDirection::kOut, width, port, value};
}
PortAccess In(std::uint16_t port, std::uint16_t value) {
  return {0, IoDirection::kIn, 8, port, value};
}

pc::VgaState PowerOnVga() {
  pc::Machine m;
  return m.vga().state();
}

TEST(PortDecoder, SaysWhatTheLastOfAStreamOfAccessesDid) {
  struct Case {
    std::vector<PortAccess> stream;
    AccessGroup group;
    std::string text;
  };
  const Case cases[] = {
      {{Out(0x3D4, 0x800D, 16), Out(0x3D4, 0x7D0C, 16)},
       AccessGroup::kCrtc,
       "CRTC 0Ch Start Address High ← 7Dh (start address now 7D80h)"},
      {{Out(0x3D4, 0x0D), Out(0x3D5, 0x26)},
       AccessGroup::kCrtc,
       "CRTC 0Dh Start Address Low ← 26h (start address now 0026h)"},
      {{Out(0x3D4, 0x8E11, 16), Out(0x3D4, 0x5F00, 16)},
       AccessGroup::kCrtc,
       "CRTC 00h Horizontal Total ← 5Fh (ignored: registers 00h-07h are protected)"},
      // Mode 03h, as at power-on, sets both overflow bits of the line compare.
      {{Out(0x3D4, 0x3E18, 16)},
       AccessGroup::kCrtc,
       "CRTC 18h Line Compare ← 3Eh (line compare now 830)"},
      {{In(0x3DA, 0x00), Out(0x3C0, 0x13), Out(0x3C0, 0x02)},
       AccessGroup::kAttribute,
       "Attribute 13h Horizontal Pel Panning ← 2"},
      // A read of input status 1 sets the flip-flop back to the index.
      {{In(0x3DA, 0x00), Out(0x3C0, 0x13), In(0x3DA, 0x00), Out(0x3C0, 0x10)},
       AccessGroup::kAttribute,
       "Attribute index ← 10h (Attribute Mode Control), picture off: the border only"},
      {{In(0x3DA, 0x00), Out(0x3C0, 0x13)},
       AccessGroup::kAttribute,
       "Attribute index ← 13h (Horizontal Pel Panning), picture off: the border only"},
      {{In(0x3DA, 0x00), Out(0x3C0, 0x13), In(0x3DA, 0x09)},
       AccessGroup::kInputStatus,
       "Input status 1 → 09h (vertical retrace, display disabled); the attribute flip-flop goes "
       "back to the index"},
      {{In(0x3DA, 0x00), In(0x3DA, 0x01)},
       AccessGroup::kInputStatus,
       "Input status 1 → 01h (display disabled)"},
      {{Out(0x3C8, 0)}, AccessGroup::kDac, "DAC write index ← 0"},
      {{Out(0x3C8, 12), Out(0x3C9, 0x3F), Out(0x3C9, 0x00), Out(0x3C9, 0x20)},
       AccessGroup::kDac,
       "DAC data ← 20h (entry 12 blue; entry 12 now 63, 0, 32)"},
      {{Out(0x3C7, 5), In(0x3C9, 1), In(0x3C9, 2)},
       AccessGroup::kDac,
       "DAC data → 02h (entry 5 green)"},
      {{Out(0x3C4, 0x0F02, 16)},
       AccessGroup::kSequencer,
       "Sequencer 02h Map Mask ← 0Fh (planes 0, 1, 2, 3)"},
      {{Out(0x3CE, 0x4005, 16)},
       AccessGroup::kGraphics,
       "Graphics 05h Graphics Mode ← 40h (write mode 0, read mode 0, 256-colour shift)"},
      {{Out(0x342, 3), Out(0x343, 0x01), Out(0x344, 0x02BE, 16)},
       AccessGroup::kGf1Voice,
       "GF1 voice 3, 01h Frequency Control ← 351 (0.686 of a sample a step)"},
      {{Out(0x342, 3), Out(0x343, 0x0C), Out(0x344, 0x07)},
       AccessGroup::kGf1Voice,
       "GF1 voice 3, 0Ch Pan Position, low byte ← 07h (ignored: byte registers take their data "
       "through data high)"},
      {{Out(0x343, 0x0E), Out(0x345, 0xCD)},
       AccessGroup::kGf1Global,
       "GF1 0Eh Active Voices ← CDh (14 voices, output at 44100 Hz)"},
      {{Out(0x343, 0x44), Out(0x345, 0x05), Out(0x343, 0x43), Out(0x344, 0x1234, 16),
        Out(0x347, 0x5A)},
       AccessGroup::kGf1Global,
       "GF1 DRAM 51234h ← 5Ah"},
      {{Out(0x343, 0x8D)},
       AccessGroup::kGf1Voice,
       "GF1 register select ← 8Dh (voice 0, 8Dh Volume Ramp Control)"},
      {{Out(0x20, 0x20)}, AccessGroup::kPic, "PIC end of interrupt"},
      {{Out(0x21, 0xFC)}, AccessGroup::kPic, "PIC mask ← FCh (IRQs let through: 0, 1)"},
      {{Out(0x43, 0x36), Out(0x40, 0xFC), Out(0x40, 0x57)},
       AccessGroup::kPit,
       "PIT counter 0 ← 57h (divisor now 22524: 52.97 Hz)"},
      {{In(0x300, 0xFF)},
       AccessGroup::kOther,
       "Port 0300h → FFh (no device of this machine answers here)"},
  };
  const pc::VgaState start = PowerOnVga();
  for (const Case& c : cases) {
    host::PortDecoder decoder(start, 0x240);
    std::string text;
    AccessGroup group = AccessGroup::kOther;
    for (const PortAccess& a : c.stream) group = decoder.Follow(a, &text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(group, c.group) << c.text;
  }
}

// Every register, index, flip-flop and DAC entry as the card holds them at every frame's start,
// from power-on through the whole intro: the mode sets, the palette fades, the scroller's
// reprogramming, the end screen.
TEST(PortDecoder, FollowsTheCardThroughTheWholeIntro) {
  pc::Machine m;
  struct Listener : pc::IoTraceSink, pc::FrameSink {
    pc::Machine& m;
    host::PortDecoder decoder;
    int frames = 0, differing = 0;
    explicit Listener(pc::Machine& machine)
        : m(machine), decoder(machine.vga().state(), machine.config().gus_base) {}
    void Access(pc::Nanos time, IoDirection dir, int width, std::uint16_t port,
                std::uint16_t value) override {
      decoder.Follow({time, dir, width, port, value}, nullptr);
    }
    void FrameBegins(std::uint64_t, pc::Nanos) override {
      ++frames;
      if (!(decoder.vga() == m.vga().state())) ++differing;
    }
    void FrameDone(const pc::FrameRecord&, std::span<const std::uint8_t>) override {}
  } listener(m);
  m.SetIoTrace(&listener);
  m.vga().AttachFrameSink(&listener);
  testing_support::RunIntroPart(m, nullptr);
  EXPECT_GT(listener.frames, 10000);
  EXPECT_EQ(listener.differing, 0);
  EXPECT_TRUE(listener.decoder.vga() == m.vga().state());
}

}  // namespace
