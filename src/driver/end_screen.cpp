#include "driver/end_screen.h"

namespace driver {

// Lines 5 to 8 are two columns, the second always starting at character 29.
const std::array<std::string_view, kEndScreenLines>& EndScreenText() {
  static constexpr std::array<std::string_view, kEndScreenLines> kText = {
      "L  A  T  C  H  W  O  R  K   -  first shown at the Harbour Lights Party in 1994!",
      "",
      "For swapping, joining or simply a friendly chat, write to:",
      "",
      "Quill / Latchwork           Spindle / Latchwork",
      "14 Ropewalk Lane            Flat 3, 27 Kiln Street",
      "NP4 7QT  Northport          SW9 2LD  Saltwick",
      "Tel.: 555-0142              Tel.: 555-0187",
      "quill@latchwork.local",
      "",
      "Or call our board, The Foundry, at 555-0173.",
      "",
      "",
      "N O  illegal stuff,  N O  LAMERS !",
      "",
  };
  return kText;
}

void ShowEndScreen(vga::VgaLayer& vga, pc::Runtime& runtime) {
  const pc::Routine routine(vga.face(), "ShowEndScreen");
  vga.SetTextMode();
  for (std::string_view line : EndScreenText()) runtime.WriteLine(line);
}

}  // namespace driver
