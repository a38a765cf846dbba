#include "host/core/beam_view/beam_routines.h"

#include <algorithm>

namespace host {

namespace {
const std::string kNoRoutine;
}  // namespace

// An interrupt's place is what it interrupted, not what made it: it names nothing here.
BeamRoutines::BeamRoutines(const FrameView& view) {
  for (const BeamMark& mark : view.marks) {
    if (mark.kind == BeamMark::Kind::kInterrupt || mark.place == CodePlaces::kNone) continue;
    const std::string& routine = view.places[static_cast<std::size_t>(mark.place)].Innermost();
    if (!routine.empty()) by_line_.emplace_back(mark.at.line, routine);
  }
  // The beam goes down the frame as time goes on: the marks come nearly in the order of their
  // lines already, and those of one line in their own order.
  for (std::size_t i = 1; i < by_line_.size(); ++i) {
    for (std::size_t j = i; j > 0 && by_line_[j - 1].first > by_line_[j].first; --j) {
      std::swap(by_line_[j - 1], by_line_[j]);
    }
  }
}

const std::string& BeamRoutines::Near(int line) const {
  if (by_line_.empty()) return kNoRoutine;
  const auto after = std::lower_bound(by_line_.begin(), by_line_.end(), line,
                                      [](const auto& entry, int l) { return entry.first < l; });
  if (after == by_line_.begin()) return after->second;
  const auto before = std::prev(after);
  if (after == by_line_.end() || line - before->first <= after->first - line) {
    // The first mark of the line before, not the last.
    const int on = before->first;
    auto first = before;
    while (first != by_line_.begin() && std::prev(first)->first == on) --first;
    return first->second;
  }
  return after->second;
}

}  // namespace host
