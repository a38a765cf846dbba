// Which routine of the intro made the accesses of a frame, line by line of the beam: what the
// window's overlay names beside the beam view's marks, for the line the beam is on.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/core/beam_view/frame_view.h"

namespace host {

class BeamRoutines {
 public:
  BeamRoutines() = default;
  explicit BeamRoutines(const FrameView& view);

  // The innermost routine of the mark nearest `line` among those a line of the intro made (the
  // earlier one of two as near); empty where the frame has none.
  const std::string& Near(int line) const;

 private:
  std::vector<std::pair<int, std::string>> by_line_;  // in the order of the lines
};

}  // namespace host
