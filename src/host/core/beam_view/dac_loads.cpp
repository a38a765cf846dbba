/*
 * One pass over the marks, in their order, counts the bytes written to the DAC data port after
 * each byte-wide index write and adds the total to that index write's text.
 */
#include "host/core/beam_view/dac_loads.h"

#include "pc/vga/vga_registers.h"

namespace host {

namespace {

bool Writes(const BeamMark& m, std::uint16_t port) {
  return m.kind == BeamMark::Kind::kWrite && m.port == port;
}

}  // namespace

void NoteDacLoads(std::vector<BeamMark>& marks) {
  BeamMark* load = nullptr;
  std::uint64_t bytes = 0;
  const auto close = [&] {
    if (load && bytes > 0) load->text += ", then " + std::to_string(bytes) + " data bytes";
    load = nullptr;
    bytes = 0;
  };
  for (BeamMark& m : marks) {
    if (Writes(m, pc::kDacWriteIndexPort) && m.width == 8) {
      close();
      load = &m;
    } else if (Writes(m, pc::kDacDataPort)) {
      bytes += m.width / 8;
    } else if (Writes(m, pc::kDacReadIndexPort)) {
      close();
    }
  }
  // The last load has no later index write to end it.
  close();
}

}  // namespace host
