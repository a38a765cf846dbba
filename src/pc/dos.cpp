#include "pc/dos.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

void Dos::Boot() {
  Cpu& cpu = machine_.cpu();
  cpu.Register(kInt21Entry, [this](Regs& r) { Int21(r); });
  cpu.SetVector(0x21, kInt21Entry);
  // One free block from DOS's end to the top of conventional memory, its header paragraph
  // counted as DOS counts it.
  const std::uint32_t top = machine_.memory().conventional_bytes() >> 4;
  arena_.clear();
  if (top > kFirstFreeSegment + 1u) {
    arena_.push_back({static_cast<std::uint16_t>(kFirstFreeSegment + 1),
                      static_cast<std::uint16_t>(top - kFirstFreeSegment - 1), false});
  }
}

std::uint16_t Dos::LargestFree() const {
  std::uint16_t largest = 0;
  for (const Block& b : arena_) {
    if (!b.used) largest = std::max(largest, b.paragraphs);
  }
  return largest;
}

// First fit, as DOS does by default.
std::uint16_t Dos::Allocate(std::uint16_t paragraphs, std::uint16_t& error) {
  for (std::size_t i = 0; i < arena_.size(); ++i) {
    Block& b = arena_[i];
    if (b.used || b.paragraphs < paragraphs) continue;
    const std::uint16_t segment = b.segment;
    if (b.paragraphs > paragraphs) {
      // The rest becomes a free block of its own, behind a header paragraph.
      const Block rest{static_cast<std::uint16_t>(segment + paragraphs + 1),
                       static_cast<std::uint16_t>(b.paragraphs - paragraphs - 1), false};
      b.paragraphs = paragraphs;
      b.used = true;
      arena_.insert(arena_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
    } else {
      b.used = true;
    }
    error = 0;
    return segment;
  }
  error = kErrorNotEnoughMemory;
  return 0;
}

bool Dos::Free(std::uint16_t segment) {
  for (Block& b : arena_) {
    if (b.segment == segment && b.used) {
      b.used = false;
      Merge();
      return true;
    }
  }
  return false;
}

bool Dos::Resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest) {
  for (std::size_t i = 0; i < arena_.size(); ++i) {
    Block& b = arena_[i];
    if (b.segment != segment || !b.used) continue;
    std::uint32_t room = b.paragraphs;
    if (i + 1 < arena_.size() && !arena_[i + 1].used) room += arena_[i + 1].paragraphs + 1u;
    if (paragraphs > room) {
      largest = static_cast<std::uint16_t>(room);
      return false;
    }
    if (i + 1 < arena_.size() && !arena_[i + 1].used) {
      arena_.erase(arena_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    Block& block = arena_[i];
    const std::uint32_t spare = room - paragraphs;
    block.paragraphs = paragraphs;
    if (spare > 0) {
      const Block rest{static_cast<std::uint16_t>(segment + paragraphs + 1),
                       static_cast<std::uint16_t>(spare - 1), false};
      arena_.insert(arena_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
    }
    Merge();
    return true;
  }
  largest = 0;
  return false;
}

void Dos::Merge() {
  for (std::size_t i = 0; i + 1 < arena_.size();) {
    if (!arena_[i].used && !arena_[i + 1].used) {
      arena_[i].paragraphs =
          static_cast<std::uint16_t>(arena_[i].paragraphs + arena_[i + 1].paragraphs + 1);
      arena_.erase(arena_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

// Handles 1 and 2 are the console: whatever else receives their bytes, the screen shows them,
// written one by one through the BIOS teletype as the console driver does.
void Dos::ShowOnConsole(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    Regs video;
    video.ax = static_cast<std::uint16_t>(0x0E00 | b);
    video.bx = 0x0007;
    machine_.Int86(0x10, video);
  }
}

void Dos::Int21(Regs& regs) {
  Cpu& cpu = machine_.cpu();
  Memory& mem = machine_.memory();
  switch (regs.ah()) {
    case 0x25:  // set interrupt vector AL to DS:DX
      cpu.SetVector(regs.al(), regs.ds_dx());
      return;
    case 0x35: {  // get interrupt vector AL into ES:BX
      const FarPtr v = cpu.Vector(regs.al());
      regs.es = v.segment;
      regs.bx = v.offset;
      return;
    }
    case 0x30:  // version: 6.22
      regs.ax = 0x1606;
      regs.bx = 0;
      regs.cx = 0;
      return;
    case 0x40: {  // write CX bytes from DS:DX to handle BX
      std::vector<std::uint8_t> bytes(regs.cx);
      mem.ReadBytes(regs.ds_dx().linear(), bytes);
      const OutputSink* sink = regs.bx == 1 ? &stdout_ : regs.bx == 2 ? &stderr_ : nullptr;
      if (sink == nullptr) {
        regs.ax = kErrorInvalidHandle;
        regs.set_carry(true);
        return;
      }
      if (*sink) (*sink)(bytes);
      ShowOnConsole(bytes);
      regs.ax = regs.cx;
      regs.set_carry(false);
      return;
    }
    case 0x48: {  // allocate BX paragraphs
      std::uint16_t error = 0;
      const std::uint16_t segment = Allocate(regs.bx, error);
      if (segment == 0) {
        regs.ax = error;
        regs.bx = LargestFree();
        regs.set_carry(true);
      } else {
        regs.ax = segment;
        regs.set_carry(false);
      }
      return;
    }
    case 0x49:  // free the block at ES
      if (Free(regs.es)) {
        regs.set_carry(false);
      } else {
        regs.ax = kErrorInvalidBlock;
        regs.set_carry(true);
      }
      return;
    case 0x4A: {  // resize the block at ES to BX paragraphs
      std::uint16_t largest = 0;
      if (Resize(regs.es, regs.bx, largest)) {
        regs.set_carry(false);
      } else {
        regs.ax = kErrorNotEnoughMemory;
        regs.bx = largest;
        regs.set_carry(true);
      }
      return;
    }
    case 0x4C:  // terminate with return code AL
      throw ProgramExit{regs.al()};
    default:
      regs.ax = kErrorInvalidFunction;
      regs.set_carry(true);
      return;
  }
}

}  // namespace pc
