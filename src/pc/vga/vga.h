// The VGA card. (First cut: ports and memory are held so the machine can be built and booted; the
// register model, the planes and the beam come next.)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/clock.h"
#include "pc/io_bus.h"
#include "pc/memory.h"

namespace pc {

// What the display showed in one frame, for the host's frame log.
struct FrameRecord {
  std::uint64_t number = 0;  // 0 is the first frame after power-on
  Nanos time = 0;            // when the frame's last displayed line was drawn
  bool graphics = false;     // false: a text mode (shown black)
  bool chain4 = false;
  std::uint16_t start_address = 0;
  std::uint8_t pel_panning = 0;
  std::uint16_t line_compare = 0;
  std::uint8_t max_scan_line = 0;
  bool screen_off = false;
};

class FrameSink {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 400;  // scan lines
  static constexpr std::size_t kRgbBytes = std::size_t{kWidth} * kHeight * 3;

  virtual ~FrameSink() = default;
  // The beam starts the first line of frame `number`.
  virtual void FrameBegins(std::uint64_t number, Nanos time) {
    (void)number;
    (void)time;
  }
  // A finished frame: 320 x 400 pixels of R, G, B bytes, row after row.
  virtual void FrameDone(const FrameRecord& record, std::span<const std::uint8_t> rgb) = 0;
};

class Vga : public IoDevice, public VideoWindow {
 public:
  explicit Vga(Clock& clock);
  ~Vga() override;

  void ClaimPorts(IoBus& bus);
  void AttachFrameSink(FrameSink* sink) { sink_ = sink; }

  std::uint8_t In8(std::uint16_t port) override;
  void Out8(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t Read8(std::uint32_t offset) override;
  void Write8(std::uint32_t offset, std::uint8_t value) override;

 private:
  Clock& clock_;
  FrameSink* sink_ = nullptr;
  std::vector<std::uint8_t> planes_;
};

}  // namespace pc
