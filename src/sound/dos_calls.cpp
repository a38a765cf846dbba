#include "sound/dos_calls.h"

namespace sound {

namespace {
constexpr std::uint8_t kDosVector = 0x21;
constexpr std::uint8_t kSetVector = 0x25;
constexpr std::uint8_t kGetVector = 0x35;
constexpr std::uint8_t kAllocateMemory = 0x48;
constexpr std::uint8_t kFreeMemory = 0x49;
}  // namespace

std::optional<pc::FarPtr> DosAlloc(pc::ProgramFace& face, std::uint16_t size_bytes) {
  const pc::Routine routine(face, "DosAlloc");
  pc::Regs regs;
  regs.set_ah(kAllocateMemory);
  regs.bx = static_cast<std::uint16_t>(size_bytes / 16 + 1);
  face.Int86(kDosVector, regs);
  if (regs.carry()) return std::nullopt;
  return pc::FarPtr{regs.ax, 0};
}

void DosFree(pc::ProgramFace& face, pc::FarPtr block) {
  const pc::Routine routine(face, "DosFree");
  pc::Regs regs;
  regs.set_ah(kFreeMemory);
  regs.es = block.segment;
  face.Int86(kDosVector, regs);
}

pc::FarPtr DosGetVector(pc::ProgramFace& face, std::uint8_t vector) {
  const pc::Routine routine(face, "DosGetVector");
  pc::Regs regs;
  regs.set_ah(kGetVector);
  regs.set_al(vector);
  face.Int86(kDosVector, regs);
  return {regs.es, regs.bx};
}

void DosSetVector(pc::ProgramFace& face, std::uint8_t vector, pc::FarPtr target) {
  const pc::Routine routine(face, "DosSetVector");
  pc::Regs regs;
  regs.set_ah(kSetVector);
  regs.set_al(vector);
  regs.ds = target.segment;
  regs.dx = target.offset;
  face.Int86(kDosVector, regs);
}

}  // namespace sound
