// The video BIOS's text services (int 10h functions 01h-03h, 06h-0Ah and 0Eh): the cursor kept in
// the BIOS data area and in the CRTC, characters and attributes in the B800h window, scrolling,
// and the teletype that DOS writes its console output through.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/cpu.h"

namespace pc {

class Machine;

class TextScreen {
 public:
  // BIOS data area, as linear addresses.
  static constexpr std::uint32_t kColumns = 0x44A;          // word
  static constexpr std::uint32_t kPageBytes = 0x44C;        // word, the regen buffer's length
  static constexpr std::uint32_t kPageStart = 0x44E;        // word, offset of the active page
  static constexpr std::uint32_t kCursorPositions = 0x450;  // 8 words: column low, row high
  static constexpr std::uint32_t kCursorType = 0x460;       // word: end line low, start line high
  static constexpr std::uint32_t kActivePage = 0x462;       // byte
  static constexpr std::uint32_t kLastRow = 0x484;          // byte, rows less one
  static constexpr std::uint32_t kCharacterHeight = 0x485;  // word
  static constexpr std::uint32_t kTextWindow = 0xB8000;

  explicit TextScreen(Machine& machine) : machine_(machine) {}

  // Runs the text function in AH; false if AH names none of them.
  bool Serve(Regs& regs);

  // One character as the teletype writes it: CR, LF, BS and BEL act, everything else is shown.
  void Teletype(std::uint8_t character);

  struct Cursor {
    int row = 0;
    int column = 0;
  };
  Cursor CursorOf(int page) const;
  void SetCursor(int page, Cursor cursor);

 private:
  int columns() const;
  int rows() const;
  int active_page() const;
  bool text_mode() const;
  std::uint32_t CellAddress(int page, int row, int column) const;
  void SetCursorShape(std::uint8_t start, std::uint8_t end);
  void Scroll(int lines, bool up, std::uint8_t attribute, int top, int left, int bottom, int right);
  void WriteCells(int page, std::uint8_t character, std::optional<std::uint8_t> attribute,
                  int count);
  void WriteCrtc(std::uint8_t index, std::uint8_t value);

  Machine& machine_;
};

}  // namespace pc
