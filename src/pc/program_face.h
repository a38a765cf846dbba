// What a DOS program may do to its machine: read and write ports and wait on one, read and write
// memory at segment:offset, raise software interrupts, clear and set the interrupt flag, put marks
// on its progress and place its own native handlers at code addresses. The program holds this
// face, never the Machine: the devices behind it belong to the host, the beam view and the tests.
// Every call goes straight through to the machine, inline, so that the scenes' pixel stores and
// the wait loops cost what they cost on the Machine itself.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace pc {

class ProgramFace {
 public:
  explicit ProgramFace(Machine& machine) : machine_(machine), memory_(machine.memory()) {}
  ProgramFace(const ProgramFace&) = delete;
  ProgramFace& operator=(const ProgramFace&) = delete;

  // Ports, one I/O cycle of the bus each, as Machine describes them.
  std::uint8_t In8(std::uint16_t port) { return machine_.In8(port); }
  void Out8(std::uint16_t port, std::uint8_t v) { machine_.Out8(port, v); }
  std::uint16_t In16(std::uint16_t port) { return machine_.In16(port); }
  void Out16(std::uint16_t port, std::uint16_t v) { machine_.Out16(port, v); }
  void OutString8(std::uint16_t port, FarPtr from, std::uint16_t count) {
    machine_.OutString8(port, from, count);
  }
  std::uint8_t In8Until(std::uint16_t port, std::uint8_t mask, std::uint8_t expected) {
    return machine_.In8Until(port, mask, expected);
  }

  // The address space, by linear address or segment:offset. A chained store into the VGA's
  // window takes the card's shortcut here as it would on Memory.
  std::uint8_t Read8(std::uint32_t a) const { return memory_.Read8(a); }
  std::uint16_t Read16(std::uint32_t a) const { return memory_.Read16(a); }
  std::uint32_t Read32(std::uint32_t a) const { return memory_.Read32(a); }
  void Write8(std::uint32_t a, std::uint8_t v) { memory_.Write8(a, v); }
  void Write16(std::uint32_t a, std::uint16_t v) { memory_.Write16(a, v); }
  void Write32(std::uint32_t a, std::uint32_t v) { memory_.Write32(a, v); }
  std::uint8_t Read8(FarPtr p) const { return memory_.Read8(p); }
  std::uint16_t Read16(FarPtr p) const { return memory_.Read16(p); }
  std::uint32_t Read32(FarPtr p) const { return memory_.Read32(p); }
  void Write8(FarPtr p, std::uint8_t v) { memory_.Write8(p, v); }
  void Write16(FarPtr p, std::uint16_t v) { memory_.Write16(p, v); }
  void Write32(FarPtr p, std::uint32_t v) { memory_.Write32(p, v); }
  void Copy(FarPtr to, FarPtr from, std::uint32_t bytes) { memory_.Copy(to, from, bytes); }
  void ReadBytes(std::uint32_t linear, std::span<std::uint8_t> bytes) const {
    memory_.ReadBytes(linear, bytes);
  }
  // The program's own conventional memory as plain bytes, for kernels that index a buffer as a
  // segment register would; the range must lie inside conventional memory.
  std::span<std::uint8_t> Ram(std::uint32_t linear, std::uint32_t bytes) {
    return memory_.Ram(linear, bytes);
  }

  void Int86(std::uint8_t vector, Regs& regs) { machine_.Int86(vector, regs); }
  void Cli() { machine_.Cli(); }
  void Sti() { machine_.Sti(); }

  void Mark(std::string_view label) { machine_.Mark(label); }

  // The program's native code at a code address of its image, for vectors to point at.
  void RegisterHandler(FarPtr address, Cpu::Handler handler) {
    machine_.cpu().Register(address, std::move(handler));
  }
  void UnregisterHandler(FarPtr address) { machine_.cpu().Unregister(address); }

 private:
  Machine& machine_;
  // The machine's own, held here as well so that a memory access is one step from the face.
  Memory& memory_;
};

}  // namespace pc
