// Logs every port access and every access to the video window on one time line, and renders the
// register traffic in a short notation for comparing against an expected sequence.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace scroller_test {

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
    if (muted) return;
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
    if (!muted) Add(Event::kWindowRead, 8, offset, v);
    return v;
  }
  void Write8(std::uint32_t offset, std::uint8_t v) override {
    if (!muted) Add(Event::kWindowWrite, 8, offset, v);
    card_.Write8(offset, v);
  }
  void Write32(std::uint32_t offset, std::uint32_t v) override {
    if (!muted) Add(Event::kWindowWrite, 32, offset, v);
    card_.Write32(offset, v);
  }
  void Mark(std::uint32_t what) { Add(Event::kMarker, 0, what, 0); }
  void Clear() { events.clear(); }

  std::vector<Event> events;
  bool muted = false;  // while set, nothing is logged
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
