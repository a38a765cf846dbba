// Reads the machine's port traffic as the trace gives it, access after access, and says what
// each one touched and did, in the words of the chips' manuals. It follows the cards' index
// registers and flip-flops from the traffic alone, so it needs nothing of a running machine but
// the VGA's registers as they stood when it started listening.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/core/beam_view/access_group.h"
#include "host/core/beam_view/gf1_port_words.h"
#include "host/core/beam_view/port_access.h"
#include "host/core/beam_view/system_port_words.h"
#include "host/core/beam_view/vga_port_words.h"
#include "pc/vga/vga_registers.h"
#include "pc/vga/vga_state.h"

namespace host {

class PortDecoder {
 public:
  // `gf1_base`: the sound card's base port, none for a machine without one.
  PortDecoder(const pc::VgaState& vga, std::optional<std::uint16_t> gf1_base);

  // Follows one access; with `text`, also says what it did.
  AccessGroup Follow(const PortAccess& access, std::string* text) {
    // Nearly every access of a run is a wait loop's status read, which only sets the attribute
    // flip-flop back to the index.
    if (!text && access.port == pc::kInputStatus1Port && access.is_read() && access.width == 8) {
      vga_.StatusRead();
      return AccessGroup::kInputStatus;
    }
    return FollowAny(access, text);
  }
  // The VGA's registers as the traffic so far has left them.
  const pc::VgaState& vga() const { return vga_.state(); }

 private:
  AccessGroup FollowAny(const PortAccess& access, std::string* text);

  VgaPortWords vga_;
  std::optional<Gf1PortWords> gf1_;
  SystemPortWords system_;
};

}  // namespace host
