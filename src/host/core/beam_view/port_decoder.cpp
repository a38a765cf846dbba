/*
 * Hands each bus access to the first chip whose ports claim it; that object keeps the chip's state
 * and gives the words. A port nobody claims changes no state and comes back as kOther.
 */
#include "host/core/beam_view/port_decoder.h"

#include "host/core/beam_view/words.h"

namespace host {

PortDecoder::PortDecoder(const pc::VgaState& vga, std::optional<std::uint16_t> gf1_base)
    : vga_(vga) {
  if (gf1_base) gf1_.emplace(*gf1_base);
}

AccessGroup PortDecoder::FollowAny(const PortAccess& a, std::string* text) {
  if (VgaPortWords::Claims(a.port)) return vga_.Follow(a, text);
  // Without a base port gf1_ stays empty, and such accesses fall through to the later tests.
  if (gf1_ && gf1_->Claims(a.port)) return gf1_->Follow(a, text);
  if (SystemPortWords::Claims(a.port)) return system_.Follow(a, text);
  if (text) {
    const std::string value = a.width == 16 ? words::Word(a.value) : words::Byte(a.value);
    *text = "Port " + words::Hex(a.port, 4) + (a.is_read() ? words::kRead : words::kWrite) + value +
            " (no device of this machine answers here)";
  }
  return AccessGroup::kOther;
}

}  // namespace host
