// A machine driven the way a program drives it (ports, the A000h window, int 10h), with a frame
// sink that keeps the last finished frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace vga_card {

inline constexpr std::uint32_t kWindow = 0xA0000;

// A 6-bit DAC colour as the frame shows it.
inline std::uint32_t Rgb(int r, int g, int b) {
  const auto widen = [](int v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return widen(r) | widen(g) << 8 | widen(b) << 16;
}

struct FrameCapture : pc::FrameSink {
  std::vector<std::uint8_t> rgb;
  pc::FrameRecord record;
  pc::Nanos begun = 0;  // when the last finished frame began
  int finished = 0;
  pc::Nanos opening = 0;

  void FrameBegins(std::uint64_t, pc::Nanos time) override { opening = time; }
  void FrameDone(const pc::FrameRecord& r, std::span<const std::uint8_t> pixels) override {
    rgb.assign(pixels.begin(), pixels.end());
    record = r;
    begun = opening;
    ++finished;
  }
  std::uint32_t Pixel(int x, int scan_line) const {
    const std::uint8_t* p = &rgb[(std::size_t(scan_line) * record.width + x) * 3];
    return p[0] | p[1] << 8 | p[2] << 16;
  }
};

class VgaCardTest : public ::testing::Test {
 protected:
  VgaCardTest() { m.vga().AttachFrameSink(&frames); }

  void SetMode(std::uint8_t mode) {
    pc::Regs r;
    r.ax = mode;
    m.Int86(0x10, r);
  }
  std::uint8_t Status() { return m.In8(pc::kInputStatus1Port); }
  void WaitRetraceEnd() {
    while (!(Status() & pc::kStatusVerticalRetrace)) {
    }
    while (Status() & pc::kStatusVerticalRetrace) {
    }
  }
  void WaitBlank() {
    while (Status() & pc::kStatusDisplayDisabled) {
    }
    while (!(Status() & pc::kStatusDisplayDisabled)) {
    }
  }
  // Polls the status port until a frame that began from now on is finished.
  const FrameCapture& NextFrame() {
    const pc::Nanos from = m.clock().now();
    while (frames.finished == 0 || frames.begun < from) Status();
    return frames;
  }
  // Index in the low byte, value in the high byte: one 16-bit output.
  void WriteIndexed(std::uint16_t port, std::uint8_t index, std::uint8_t value) {
    m.Out16(port, static_cast<std::uint16_t>(value << 8 | index));
  }
  std::uint8_t ReadIndexed(std::uint16_t port, std::uint8_t index) {
    m.Out8(port, index);
    return m.In8(static_cast<std::uint16_t>(port + 1));
  }
  void SetDac(std::uint8_t index, int r, int g, int b) {
    m.Out8(pc::kDacWriteIndexPort, index);
    for (int c : {r, g, b}) m.Out8(pc::kDacDataPort, static_cast<std::uint8_t>(c));
  }
  void WriteAttribute(std::uint8_t index, std::uint8_t value) {
    Status();
    m.Out8(pc::kAttributePort, index);
    m.Out8(pc::kAttributePort, value);
    m.Out8(pc::kAttributePort, 0x20);
  }
  // Mode 13h reprogrammed into four planes with 640-pixel rows, as the scroller sets it up.
  void SetWideUnchained() {
    SetMode(0x13);
    WriteIndexed(pc::kSequencerIndexPort, 0x04, ReadIndexed(pc::kSequencerIndexPort, 0x04) & ~0x08);
    WriteIndexed(pc::kCrtcIndexPort, 0x14, ReadIndexed(pc::kCrtcIndexPort, 0x14) & ~0x40);
    WriteIndexed(pc::kCrtcIndexPort, 0x17, ReadIndexed(pc::kCrtcIndexPort, 0x17) | 0x40);
    WriteIndexed(pc::kCrtcIndexPort, 0x13, 80);
  }
  void SelectPlanes(std::uint8_t map_mask) {
    WriteIndexed(pc::kSequencerIndexPort, 0x02, map_mask);
  }

  pc::Machine m{pc::MachineConfig{.gus_base = std::nullopt}};
  FrameCapture frames;
};

}  // namespace vga_card
