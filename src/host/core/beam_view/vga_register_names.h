// The VGA's indexed registers under the names of IBM's VGA technical reference.
#pragma once

#include <string>

namespace host {

enum class VgaFile { kSequencer, kGraphics, kCrtc, kAttribute };

// "Start Address High"; an index the file does not have gives "register 1Ah".
std::string VgaRegisterName(VgaFile file, int index);
// "CRTC", "Sequencer", "Graphics", "Attribute".
const char* VgaFileName(VgaFile file);

}  // namespace host
