// The intro's VGA operations around mode 13h: frame pacing on the status port, mode setting and
// clearing, refresh off and on, and DAC transfer. The layer keeps no state: every operation acts
// on the card at once, through the ports, the BIOS and the A000h window.
#pragma once

#include <cstdint>

#include "pc/program_face.h"

namespace vga {

inline constexpr std::uint16_t kAttributePort = 0x3C0;
inline constexpr std::uint16_t kAttributeReadPort = 0x3C1;
inline constexpr std::uint16_t kSequencerPort = 0x3C4;
inline constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;
inline constexpr std::uint16_t kGraphicsPort = 0x3CE;
inline constexpr std::uint16_t kCrtcPort = 0x3D4;
inline constexpr std::uint16_t kCrtcDataPort = 0x3D5;
inline constexpr std::uint16_t kInputStatus1Port = 0x3DA;

inline constexpr std::uint8_t kVerticalRetrace = 0x08;  // input status 1, bit 3
inline constexpr std::uint8_t kDisplayDisabled = 0x01;  // input status 1, bit 0

inline constexpr std::uint16_t kScreenSegment = 0xA000;
inline constexpr std::uint32_t kScreenBytes = 64000;

class VgaLayer {
 public:
  explicit VgaLayer(pc::ProgramFace& face) : face_(face) {}

  // The layer's initialisation at start-up: there is nothing to prepare.
  void Init() {}

  void WaitRetraceStart();
  void WaitRetraceEnd();
  void WaitBlank();

  void SetMode13();
  void SetTextMode();
  void ClearScreen();
  void ScreenOff();
  void ScreenOn();

  void SetRGB(std::uint16_t index, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
  void LoadPalette(pc::FarPtr palette);
  void ReadPalette(pc::FarPtr palette);
  void BrightenEntry(std::uint16_t index);

  pc::ProgramFace& face() { return face_; }

 private:
  void SetMode(std::uint8_t mode);
  void SetRefresh(bool on);

  pc::ProgramFace& face_;
};

}  // namespace vga
