/*
 * Turns interrupts and far calls into calls of native handlers. An interrupt number is looked up
 * in the vector table in memory, and the far pointer found there selects the handler, so a program
 * that rewrites a vector redirects the interrupt.
 */
#include "pc/cpu.h"

#include <cstdio>

#include "pc/fault.h"

namespace pc {

void Cpu::Register(FarPtr address, Handler handler) {
  // Keyed by linear address, so different segment and offset pairs naming the same byte reach the
  // same handler.
  code_[address.linear()] = std::move(handler);
}

void Cpu::Unregister(FarPtr address) {
  code_.erase(address.linear());
}

bool Cpu::HasCode(FarPtr address) const {
  return code_.contains(address.linear());
}

FarPtr Cpu::Vector(std::uint8_t n) const {
  // Four bytes a vector, offset first: vector 21h has its offset at 84h and its segment at 86h.
  const std::uint32_t entry = std::uint32_t{n} * 4;
  return {memory_.Read16(entry + 2), memory_.Read16(entry)};
}

void Cpu::SetVector(std::uint8_t n, FarPtr target) {
  const std::uint32_t entry = std::uint32_t{n} * 4;
  memory_.Write16(entry, target.offset);
  memory_.Write16(entry + 2, target.segment);
}

const Cpu::Handler& Cpu::HandlerAt(FarPtr address, const char* what) const {
  auto it = code_.find(address.linear());
  if (it == code_.end()) {
    char text[96];
    std::snprintf(text, sizeof text, "%s reached %04X:%04X, where no code lies", what,
                  address.segment, address.offset);
    throw Fault(text);  // on the real machine, a crash
  }
  return it->second;
}

void Cpu::Int(std::uint8_t vector, Regs& regs) {
  const Handler& handler = HandlerAt(Vector(vector), "an interrupt");
  const bool saved_if = interrupt_flag_;
  interrupt_flag_ = false;
  regs.flags = static_cast<std::uint16_t>(saved_if ? regs.flags | kInterruptFlag
                                                   : regs.flags & ~kInterruptFlag);
  handler(regs);
  // The saved value wins even if the handler used Cli or Sti.
  interrupt_flag_ = saved_if;
  regs.flags = static_cast<std::uint16_t>(saved_if ? regs.flags | kInterruptFlag
                                                   : regs.flags & ~kInterruptFlag);
}

// Unlike Int, this leaves the interrupt flag as it is.
void Cpu::Call(FarPtr address, Regs& regs) {
  HandlerAt(address, "a call")(regs);
}

// The interrupt flag is not consulted here; the caller decides whether the interrupt may be taken.
void Cpu::TakeHardwareInterrupt(std::uint8_t vector) {
  Regs regs;
  regs.flags = kInterruptFlag | 0x0002;
  Int(vector, regs);
}

}  // namespace pc
