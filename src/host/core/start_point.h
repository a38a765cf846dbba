// Where what a run passes on begins: the first frame of a scene, or a frame by number. What runs
// before it runs unseen and unrecorded.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct StartPoint {
  std::string scene;  // empty: `frame` holds
  std::uint64_t frame = 0;
};

}  // namespace host
