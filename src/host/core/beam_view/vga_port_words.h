// The VGA's ports as the beam view reads them: the card's registers followed from the port
// traffic alone (the indexes, the attribute flip-flop, the DAC's indexes and colour components),
// and every access said in the words of the card's manual.
#pragma once

#include <cstdint>
#include <string>

#include "host/core/beam_view/access_group.h"
#include "host/core/beam_view/port_access.h"
#include "pc/vga/vga_state.h"

namespace host {

class VgaPortWords {
 public:
  explicit VgaPortWords(const pc::VgaState& start) : s_(start) {}

  static bool Claims(std::uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }
  // Follows the access as the card takes it; with `text`, says what it did.
  AccessGroup Follow(const PortAccess& access, std::string* text);
  const pc::VgaState& state() const { return s_; }
  // A read of input status 1, told without words.
  void StatusRead() { s_.attribute_wants_index = true; }

 private:
  // A word access reaches the card as two byte accesses, the low byte at the port.
  AccessGroup Write(std::uint16_t port, std::uint8_t value, std::string* text);
  AccessGroup Read(std::uint16_t port, std::uint8_t value, std::string* text);
  void WriteAttribute(std::uint8_t value, std::string* text);
  void WriteCrtc(std::uint8_t value, std::string* text);
  void WriteDacData(std::uint8_t value, std::string* text);
  void ReadDacData(std::uint8_t value, std::string* text);

  std::string CrtcMeaning(int index) const;
  std::string SequencerMeaning(int index) const;
  std::string GraphicsMeaning(int index) const;
  std::string AttributeValue(int index, std::uint8_t value) const;

  pc::VgaState s_;
};

}  // namespace host
