#include "pc/vga/video_bios.h"

#include "pc/machine.h"

namespace pc {

void VideoBios::PowerOn() {
  machine_.cpu().Register(kInt10Entry, [this](Regs& r) { Int10(r); });
  machine_.cpu().SetVector(0x10, kInt10Entry);
}

void VideoBios::Int10(Regs&) {}

}  // namespace pc
