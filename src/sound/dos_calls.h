// What the sound system asks of DOS through interrupt 21h: memory for the loader's buffers and
// the interrupt vectors it hooks.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/program_face.h"

namespace sound {

// size div 16 + 1 paragraphs (function 48h), as segment:0. Nothing when DOS has too little left:
// the error code it returns in AX would otherwise pass for a segment inside the vector table.
std::optional<pc::FarPtr> DosAlloc(pc::ProgramFace& face, std::uint16_t size_bytes);

// Function 49h on the block's segment.
void DosFree(pc::ProgramFace& face, pc::FarPtr block);

// Functions 35h and 25h.
pc::FarPtr DosGetVector(pc::ProgramFace& face, std::uint8_t vector);
void DosSetVector(pc::ProgramFace& face, std::uint8_t vector, pc::FarPtr target);

}  // namespace sound
