// Test fixtures for the VGA routines that need no picture: a register file on the VGA's ports with
// a plain beam behind the status port, and a probe that logs every port access and every access
// to the video window on one time line.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/vga/vga.h"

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

struct Event {
  enum Kind : std::uint8_t { kIn, kOut, kWindowRead, kWindowWrite, kMarker };
  pc::Nanos time;
  Kind kind;
  std::uint8_t width;     // bits
  std::uint32_t address;  // port, or offset in the video window
  std::uint32_t value;
};

// Sits between the bus and the trace, and between the memory and the card's window.
class Probe : public pc::IoTraceSink, public pc::VideoWindow {
 public:
  explicit Probe(pc::Machine& m) : m_(m), card_(m.vga()) {
    m.SetIoTrace(this);
    m.memory().AttachVideo(this);
  }
  ~Probe() override {
    m_.SetIoTrace(nullptr);
    m_.memory().AttachVideo(&card_);
  }

  void Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
              std::uint16_t value) override {
    if (on_access) {
      on_access({time, dir == pc::IoDirection::kIn ? Event::kIn : Event::kOut,
                 static_cast<std::uint8_t>(width), port, value});
    }
    // A wait polls thousands of times a frame; one entry per run of polls keeps a whole scene
    // in memory.
    if (port == 0x3DA && !events.empty() && events.back().kind == Event::kIn &&
        events.back().address == 0x3DA) {
      events.back().time = time;
      events.back().value = value;
      return;
    }
    Add(dir == pc::IoDirection::kIn ? Event::kIn : Event::kOut, width, port, value, time);
  }
  std::uint8_t Read8(std::uint32_t offset) override {
    const std::uint8_t v = card_.Read8(offset);
    Add(Event::kWindowRead, 8, offset, v);
    return v;
  }
  void Write8(std::uint32_t offset, std::uint8_t v) override {
    Add(Event::kWindowWrite, 8, offset, v);
    card_.Write8(offset, v);
  }
  void Write32(std::uint32_t offset, std::uint32_t v) override {
    Add(Event::kWindowWrite, 32, offset, v);
    card_.Write32(offset, v);
  }
  void Mark(std::uint32_t what) { Add(Event::kMarker, 0, what, 0); }
  void Clear() { events.clear(); }

  std::vector<Event> events;
  // Sees every port access before it is logged: lets a test act at a chosen moment.
  std::function<void(const Event&)> on_access;

 private:
  void Add(Event::Kind kind, int width, std::uint32_t address, std::uint32_t value,
           pc::Nanos time = ~pc::Nanos{0}) {
    events.push_back({time == ~pc::Nanos{0} ? m_.clock().now() : time, kind,
                      static_cast<std::uint8_t>(width), address, value});
  }

  pc::Machine& m_;
  pc::VideoWindow& card_;
};

// The register traffic in a short notation: "crtc[0C]=7D" one 16-bit output of index and data,
// "crtc>09" an index, "crtc=1F" data written, "crtc?41" data read, "attr<13" a write to 3C0h,
// "wait" a run of status reads. Window accesses and other ports are left out.
inline std::vector<std::string> Render(const std::vector<Event>& events) {
  auto name = [](std::uint32_t port) -> const char* {
    switch (port & ~1u) {
      case 0x3C4:
        return "seq";
      case 0x3CE:
        return "gc";
      case 0x3D4:
        return "crtc";
      default:
        return nullptr;
    }
  };
  std::vector<std::string> out;
  char text[32];
  for (const Event& e : events) {
    if (e.kind != Event::kIn && e.kind != Event::kOut) continue;
    if (e.address == 0x3DA) {
      if (out.empty() || out.back() != "wait") out.push_back("wait");
      continue;
    }
    if (e.address == 0x3C0) {
      std::snprintf(text, sizeof text, "attr<%02X", e.value);
    } else if (e.address == 0x3C1) {
      std::snprintf(text, sizeof text, "attr?%02X", e.value);
    } else if (const char* unit = name(e.address)) {
      const bool index_port = (e.address & 1) == 0;
      if (e.width == 16) {
        std::snprintf(text, sizeof text, "%s[%02X]=%02X", unit, e.value & 0xFF, e.value >> 8);
      } else if (e.kind == Event::kIn) {
        std::snprintf(text, sizeof text, "%s?%02X", unit, e.value);
      } else {
        std::snprintf(text, sizeof text, index_port ? "%s>%02X" : "%s=%02X", unit, e.value);
      }
    } else {
      continue;
    }
    out.emplace_back(text);
  }
  return out;
}

}  // namespace scroller_test
