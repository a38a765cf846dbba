// The processor as the intro sees it: a register set for software interrupts, the interrupt flag,
// and native code registered at real-mode code addresses so that interrupt vectors are ordinary
// far pointers in the vector table at 0000:0000.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "pc/memory.h"

namespace pc {

inline constexpr std::uint16_t kCarryFlag = 0x0001;
inline constexpr std::uint16_t kZeroFlag = 0x0040;
inline constexpr std::uint16_t kInterruptFlag = 0x0200;

struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
  std::uint16_t flags = 0x0002;  // bit 1 always reads as 1

  static std::uint8_t Lo(std::uint16_t r) { return static_cast<std::uint8_t>(r); }
  static std::uint8_t Hi(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
  static void SetLo(std::uint16_t& r, std::uint8_t v) {
    r = static_cast<std::uint16_t>((r & 0xFF00) | v);
  }
  static void SetHi(std::uint16_t& r, std::uint8_t v) {
    r = static_cast<std::uint16_t>((r & 0x00FF) | (v << 8));
  }
  std::uint8_t al() const { return Lo(ax); }
  std::uint8_t ah() const { return Hi(ax); }
  std::uint8_t bl() const { return Lo(bx); }
  std::uint8_t bh() const { return Hi(bx); }
  std::uint8_t cl() const { return Lo(cx); }
  std::uint8_t ch() const { return Hi(cx); }
  std::uint8_t dl() const { return Lo(dx); }
  std::uint8_t dh() const { return Hi(dx); }
  void set_al(std::uint8_t v) { SetLo(ax, v); }
  void set_ah(std::uint8_t v) { SetHi(ax, v); }
  void set_bl(std::uint8_t v) { SetLo(bx, v); }
  void set_bh(std::uint8_t v) { SetHi(bx, v); }
  bool carry() const { return (flags & kCarryFlag) != 0; }
  void set_carry(bool on) {
    flags = static_cast<std::uint16_t>(on ? flags | kCarryFlag : flags & ~kCarryFlag);
  }
  FarPtr es_dx() const { return {es, dx}; }
  FarPtr ds_dx() const { return {ds, dx}; }
  bool operator==(const Regs&) const = default;
};

class Cpu {
 public:
  using Handler = std::function<void(Regs&)>;

  explicit Cpu(Memory& memory) : memory_(memory) {}

  bool interrupts_enabled() const { return interrupt_flag_; }
  void Cli() { interrupt_flag_ = false; }
  void Sti() { interrupt_flag_ = true; }

  // Native code at a code address. Registering again at the same address replaces it.
  void Register(FarPtr address, Handler handler);
  void Unregister(FarPtr address);
  bool HasCode(FarPtr address) const;

  FarPtr Vector(std::uint8_t n) const;
  void SetVector(std::uint8_t n, FarPtr target);

  // A software interrupt: the flags are saved, the interrupt flag cleared, the handler that the
  // vector names runs with the caller's registers, and the return restores the interrupt flag as
  // IRET does; the other flags come back as the handler left them (DOS reports through carry).
  void Int(std::uint8_t vector, Regs& regs);

  // Calls the code at an address as a far call (used by the loader to enter the program).
  void Call(FarPtr address, Regs& regs);

  // A hardware interrupt taken between two instructions: the handler gets a register set of its
  // own, and everything the interrupted code held is as it was afterwards.
  void TakeHardwareInterrupt(std::uint8_t vector);

 private:
  const Handler& HandlerAt(FarPtr address, const char* what) const;

  Memory& memory_;
  bool interrupt_flag_ = true;
  std::map<std::uint32_t, Handler> code_;
};

}  // namespace pc
