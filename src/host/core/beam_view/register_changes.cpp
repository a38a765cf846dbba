/*
 * Compares two snapshots of the VGA's state and lists what differs, with the old and new value.
 * Only the two ends are compared, so a register changed and put back in between gives no row, and
 * equal snapshots give empty lists.
 */
#include "host/core/beam_view/register_changes.h"

#include "host/core/beam_view/vga_register_names.h"
#include "host/core/beam_view/words.h"

namespace host {

namespace {

// N is deduced from both arrays, so they must be of one size. The position in the array is the
// register's index and goes into its name.
template <std::size_t N>
void Compare(VgaFile file, const std::array<std::uint8_t, N>& start,
             const std::array<std::uint8_t, N>& end, std::vector<RegisterChange>& out) {
  for (std::size_t i = 0; i < N; ++i) {
    if (start[i] == end[i]) continue;
    out.push_back({std::string(VgaFileName(file)) + " " + words::Byte(static_cast<unsigned>(i)) +
                       " " + VgaRegisterName(file, static_cast<int>(i)),
                   start[i], end[i]});
  }
}

}  // namespace

std::vector<RegisterChange> RegisterChanges(const pc::VgaState& start, const pc::VgaState& end) {
  std::vector<RegisterChange> out;
  if (start.misc.raw != end.misc.raw) out.push_back({"Misc output", start.misc.raw, end.misc.raw});
  Compare(VgaFile::kSequencer, start.seq.r, end.seq.r, out);
  Compare(VgaFile::kCrtc, start.crtc.r, end.crtc.r, out);
  Compare(VgaFile::kGraphics, start.gc.r, end.gc.r, out);
  Compare(VgaFile::kAttribute, start.attr.r, end.attr.r, out);
  if (start.dac.pel_mask != end.dac.pel_mask) {
    out.push_back({"PEL mask", start.dac.pel_mask, end.dac.pel_mask});
  }
  return out;
}

// An entry counts as one change even if only one of its three components differs.
std::vector<DacEntryChange> DacEntryChanges(const pc::VgaState& start, const pc::VgaState& end) {
  std::vector<DacEntryChange> out;
  for (std::size_t i = 0; i < start.dac.entries.size(); ++i) {
    if (start.dac.entries[i] == end.dac.entries[i]) continue;
    out.push_back({static_cast<int>(i), start.dac.entries[i], end.dac.entries[i]});
  }
  return out;
}

}  // namespace host
