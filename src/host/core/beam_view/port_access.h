// One access on the machine's bus as an observer sees it go by.
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/io_bus.h"

namespace host {

struct PortAccess {
  pc::Nanos time = 0;
  pc::IoDirection dir = pc::IoDirection::kIn;
  int width = 8;
  std::uint16_t port = 0;
  std::uint16_t value = 0;

  bool is_read() const { return dir == pc::IoDirection::kIn; }
};

}  // namespace host
