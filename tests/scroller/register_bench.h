// A stand-in for the VGA's registers, for tests of routines whose result is what they write: a
// register file on the card's ports with a plain beam behind the status port.
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine.h"

namespace scroller_test {

// Holds what is written to the sequencer, graphics controller, CRTC, attribute controller and DAC
// and answers reads from it; the status port follows a beam of mode 13h's timing, so a frame
// number can be read off any point in time.
class RegisterBench : public pc::IoDevice {
 public:
  static constexpr pc::Nanos kFrameNs = 14'268'000;
  static constexpr pc::Nanos kLineNs = 31'778;
  static constexpr pc::Nanos kRetraceNs = 2 * kLineNs;
  static constexpr pc::Nanos kVerticalBlankNs = 20 * kLineNs;
  static constexpr pc::Nanos kLineBlankNs = 6'000;

  explicit RegisterBench(pc::Machine& m) : clock_(m.clock()) { m.bus().Claim(0x3C0, 0x3DF, *this); }

  static std::uint64_t FrameAt(pc::Nanos t) { return t / kFrameNs; }

  std::uint8_t In8(std::uint16_t port) override {
    switch (port) {
      case 0x3C1:
        return attribute[attribute_index & 0x1F];
      case 0x3C5:
        return sequencer[sequencer_index];
      case 0x3CF:
        return graphics[graphics_index];
      case 0x3D5:
        return crtc[crtc_index];
      case 0x3C9:
        return dac[dac_read++ % dac.size()];
      case 0x3DA:
        attribute_at_index = true;
        return Status();
      default:
        return 0xFF;
    }
  }

  void Out8(std::uint16_t port, std::uint8_t v) override {
    switch (port) {
      case 0x3C0:
        if (attribute_at_index) {
          attribute_index = v;
        } else {
          attribute[attribute_index & 0x1F] = v;
        }
        attribute_at_index = !attribute_at_index;
        break;
      case 0x3C4:
        sequencer_index = v;
        break;
      case 0x3C5:
        sequencer[sequencer_index] = v;
        break;
      case 0x3C7:
        dac_read = v * 3u;
        break;
      case 0x3C8:
        dac_write = v * 3u;
        break;
      case 0x3C9:
        dac[dac_write++ % dac.size()] = v;
        break;
      case 0x3CE:
        graphics_index = v;
        break;
      case 0x3CF:
        graphics[graphics_index] = v;
        break;
      case 0x3D4:
        crtc_index = v;
        break;
      case 0x3D5:
        crtc[crtc_index] = v;
        break;
      default:
        break;
    }
  }

  std::array<std::uint8_t, 256> sequencer{}, graphics{}, crtc{};
  std::array<std::uint8_t, 32> attribute{};
  std::array<std::uint8_t, 768> dac{};
  std::uint8_t attribute_index = 0x20;
  bool attribute_at_index = true;

 private:
  std::uint8_t Status() const {
    const pc::Nanos t = clock_.now();
    const pc::Nanos in_frame = t % kFrameNs;
    const bool retrace = in_frame < kRetraceNs;
    const bool blank = in_frame < kVerticalBlankNs || t % kLineNs >= kLineNs - kLineBlankNs;
    return static_cast<std::uint8_t>((retrace ? 0x08 : 0) | (blank ? 0x01 : 0));
  }

  pc::Clock& clock_;
  std::uint8_t sequencer_index = 0, graphics_index = 0, crtc_index = 0;
  std::uint32_t dac_read = 0, dac_write = 0;
};

}  // namespace scroller_test
