// The text screen the intro leaves behind: fifteen lines of contact text on standard output.
#pragma once

#include <array>
#include <string_view>

#include "pc/runtime.h"
#include "vga/vga_layer.h"

namespace driver {

inline constexpr int kEndScreenLines = 15;
const std::array<std::string_view, kEndScreenLines>& EndScreenText();

// Sets text mode itself (which clears the screen and homes the cursor), then writes the lines.
void ShowEndScreen(vga::VgaLayer& vga, pc::Runtime& runtime);

}  // namespace driver
