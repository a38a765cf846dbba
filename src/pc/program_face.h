// What a DOS program may do to its machine: read and write ports and wait on one, read and write
// memory at segment:offset, raise software interrupts, clear and set the interrupt flag, put marks
// on its progress and place its own native handlers at code addresses. The program holds this
// face, never the Machine: the devices behind it belong to the host, the beam view and the tests.
// Every call goes straight through to the machine, inline, so that the scenes' pixel stores and
// the wait loops cost what they cost on the Machine itself. Each call also leaves the line it is
// written at in the machine's places (program_places.h): the program never names that line
// itself, the default argument takes it where the call is written. A port's call only sets it
// (nothing the machine does under it is another line's, and a value kept across the call would
// be one more to save wherever the page's build unwinds the stack); a software interrupt, which
// may run the program's own handler, gives the line back when it returns.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/program_places.h"

namespace pc {

class ProgramFace {
 public:
  explicit ProgramFace(Machine& machine) : machine_(machine), places_(machine.places()) {}
  ProgramFace(const ProgramFace&) = delete;
  ProgramFace& operator=(const ProgramFace&) = delete;

  // Ports, one I/O cycle of the bus each, as Machine describes them.
  std::uint8_t In8(std::uint16_t port, CodeSite at = CodeSite::Here()) {
    places_.At(at);
    return machine_.In8(port);
  }
  void Out8(std::uint16_t port, std::uint8_t v, CodeSite at = CodeSite::Here()) {
    places_.At(at);
    machine_.Out8(port, v);
  }
  std::uint16_t In16(std::uint16_t port, CodeSite at = CodeSite::Here()) {
    places_.At(at);
    return machine_.In16(port);
  }
  void Out16(std::uint16_t port, std::uint16_t v, CodeSite at = CodeSite::Here()) {
    places_.At(at);
    machine_.Out16(port, v);
  }
  void OutString8(std::uint16_t port, FarPtr from, std::uint16_t count,
                  CodeSite at = CodeSite::Here()) {
    places_.At(at);
    machine_.OutString8(port, from, count);
  }
  std::uint8_t In8Until(std::uint16_t port, std::uint8_t mask, std::uint8_t expected,
                        CodeSite at = CodeSite::Here()) {
    places_.At(at);
    return machine_.In8Until(port, mask, expected);
  }

  // The address space, by linear address or segment:offset: conventional RAM, the VGA's window
  // (a chained store takes the card's shortcut) and the ROM. A pixel loop holds the Memory, not
  // the face: through the face, every store would first fetch the Memory from it again.
  Memory& memory() { return machine_.memory(); }

  // What the BIOS or DOS does for a software interrupt is the calling line's, as a debugger
  // stepping over the INT would show it.
  void Int86(std::uint8_t vector, Regs& regs, CodeSite at = CodeSite::Here()) {
    const ProgramPlaces::Call call(places_, at);
    machine_.Int86(vector, regs);
  }
  void Cli(CodeSite at = CodeSite::Here()) {
    places_.At(at);
    machine_.Cli();
  }
  void Sti(CodeSite at = CodeSite::Here()) {
    places_.At(at);
    machine_.Sti();
  }

  void Mark(std::string_view label, CodeSite at = CodeSite::Here()) {
    places_.At(at);
    machine_.Mark(label);
  }

  // The program's native code at a code address of its image, for vectors to point at.
  void RegisterHandler(FarPtr address, Cpu::Handler handler) {
    machine_.cpu().Register(address, std::move(handler));
  }
  void UnregisterHandler(FarPtr address) { machine_.cpu().Unregister(address); }

 private:
  friend class Routine;

  Machine& machine_;
  ProgramPlaces& places_;
};

// A routine of the program names itself once, in its first line, and is on the machine's chain
// of routines until it returns:
//   void Unchained::SetDisplayStart(std::uint16_t x, std::uint16_t y) {
//     const pc::Routine routine(face_, "SetDisplayStart");
class Routine {
 public:
  Routine(ProgramFace& face, const char* name, CodeSite at = CodeSite::Here())
      : places_(face.places_), frame_{name, at, nullptr} {
    places_.Enter(frame_);
  }
  ~Routine() { places_.Leave(frame_); }
  // Where the program is left early through code built to clean nothing up on the way (the
  // page's build of the intro), the routines this one called never said they returned; the one
  // that catches the unwinding says it is where the program is again.
  void Resume() const { places_.Resume(frame_); }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

 private:
  ProgramPlaces& places_;
  RoutineFrame frame_;
};

}  // namespace pc
