// The PC the intro runs on: it owns every device. The program talks to it through its face
// (program_face.h), as a DOS program talks to its machine; the host and the tests hold the Machine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/io_bus.h"
#include "pc/memory.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/program_places.h"

namespace pc {

class Vga;
class VideoBios;
class Gf1;
class ProgramFace;

// Sees the labels a program puts on its own progress, the way a debugger sees breakpoints.
class ProgramMarkSink {
 public:
  virtual ~ProgramMarkSink() = default;
  virtual void Mark(std::string_view label, Nanos time) = 0;
};

// The work the machine spares where nothing outside it can tell: each one off, it does that work
// the plain way, and every output stays the same to the byte (the tests hold it to that).
struct Shortcuts {
  // A wait loop on a status port takes the reads that can only answer alike in one step.
  bool leap_waits = true;
  // While no one takes the sound card's output, its voices move on without being mixed.
  bool unheard_sound_unmixed = true;
  // While no one takes a frame's pixels, the VGA's line timer fires only at the frame's few
  // edges; the lines in between are counted when a status read or a timing write needs them.
  bool lines_at_frame_edges = true;
  // Stores into video memory mark their stretch as they land, and a drawn line whose stretch
  // no one wrote since it was last fetched is taken as it stands.
  bool stores_marked = true;
  // While a frame is drawn, the lines that begin inside one step of the clock, before any other
  // timer is due, are drawn one after another in one call of the line timer.
  bool drawn_lines_in_runs = true;
};

struct MachineConfig {
  std::uint32_t conventional_kb = 640;
  // The sound card's base port (200h..280h), or none for a machine without one.
  std::optional<std::uint16_t> gus_base = 0x240;
  // Conventional RAM at power-on: zero, or scrambled bytes of every value, as earlier programs
  // would have left it. Tests use the pattern to show whatever a program reads before it sets it.
  bool power_on_pattern = false;
  Shortcuts shortcuts{};
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Clock& clock() { return clock_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Cpu& cpu() { return cpu_; }
  IoBus& bus() { return bus_; }
  Pic& pic() { return pic_; }
  Pit& pit() { return pit_; }
  Bios& bios() { return bios_; }
  Dos& dos() { return dos_; }
  Vga& vga() { return *vga_; }
  VideoBios& video_bios() { return *video_bios_; }
  Gf1* gus() { return gus_.get(); }
  // What the program running on this machine may reach of it.
  ProgramFace& face() { return *face_; }
  // Where in its source the program is, for whoever watches the machine.
  ProgramPlaces& places() { return places_; }
  const ProgramPlaces& places() const { return places_; }

  // Port accesses. Each costs one I/O cycle: the clock advances first (so whatever was due by
  // then has happened), the access takes place, and a pending interrupt is taken after it.
  std::uint8_t In8(std::uint16_t port) {
    clock_.advance(kIoCycleNs);
    const std::uint8_t v = bus_.In8(port);
    if (tracer_) tracer_->Access(clock_.now(), IoDirection::kIn, 8, port, v);
    if (pic_.has_request() && cpu_.interrupts_enabled()) ServiceInterrupts();
    return v;
  }
  void Out8(std::uint16_t port, std::uint8_t v) {
    clock_.advance(kIoCycleNs);
    bus_.Out8(port, v);
    if (tracer_) tracer_->Access(clock_.now(), IoDirection::kOut, 8, port, v);
    if (pic_.has_request() && cpu_.interrupts_enabled()) ServiceInterrupts();
  }
  std::uint16_t In16(std::uint16_t port) {
    clock_.advance(kIoCycleNs);
    const std::uint16_t v = bus_.In16(port);
    if (tracer_) tracer_->Access(clock_.now(), IoDirection::kIn, 16, port, v);
    if (pic_.has_request() && cpu_.interrupts_enabled()) ServiceInterrupts();
    return v;
  }
  void Out16(std::uint16_t port, std::uint16_t v) {
    clock_.advance(kIoCycleNs);
    bus_.Out16(port, v);
    if (tracer_) tracer_->Access(clock_.now(), IoDirection::kOut, 16, port, v);
    if (pic_.has_request() && cpu_.interrupts_enabled()) ServiceInterrupts();
  }
  // REP OUTSB: one byte access per element, in order.
  void OutString8(std::uint16_t port, FarPtr from, std::uint16_t count);
  // A wait loop on a status port: reads `port` until (value & mask) == expected and returns the
  // value that matched, read for read what "in al, dx; test al, mask; jz/jnz" does on the bus.
  // Where the port can only answer as it just did until the next timer or its own next change,
  // the reads in between are taken in one step: the clock moves on by their bus cycles and the
  // trace hears of every one of them.
  std::uint8_t In8Until(std::uint16_t port, std::uint8_t mask, std::uint8_t expected);

  void Int86(std::uint8_t vector, Regs& regs);
  void Cli() { cpu_.Cli(); }
  void Sti() { cpu_.Sti(); }

  void SetIoTrace(IoTraceSink* sink) { tracer_ = sink; }

  // A label the program puts on what it does next, for whoever watches the machine. It costs the
  // machine nothing: no port access, no virtual time, no device sees it.
  void Mark(std::string_view label) {
    if (marks_) marks_->Mark(label, clock_.now());
  }
  void SetMarkSink(ProgramMarkSink* sink) { marks_ = sink; }

  // Lets virtual time pass with the processor halted (HLT in a loop): for tests and for the
  // host between runs, never for the intro, which only ever waits by polling ports.
  void RunFor(Nanos duration);

 private:
  void ServiceInterrupts();
  void LeapOverRepeats(std::uint16_t port, std::uint8_t value, std::uint8_t mask);

  MachineConfig config_;
  Clock clock_;
  Memory memory_;
  Cpu cpu_;
  IoBus bus_;
  Pic pic_;
  Pit pit_;
  Bios bios_;
  Dos dos_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<VideoBios> video_bios_;
  std::unique_ptr<Gf1> gus_;
  IoTraceSink* tracer_ = nullptr;
  ProgramMarkSink* marks_ = nullptr;
  bool leaping_;
  // Counts the hardware interrupts taken, so that a wait loop can tell whether a handler ran
  // (and may have changed what the port answers) since its last read.
  std::uint64_t interrupts_taken_ = 0;
  ProgramPlaces places_;
  std::unique_ptr<ProgramFace> face_;
};

}  // namespace pc
