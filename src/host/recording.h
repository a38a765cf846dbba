// One output of a run, fed while the machine runs.
#pragma once

#include <string>

namespace host {

class Recording {
 public:
  virtual ~Recording() = default;
  // The run is over: completes the output and gives it its name. A recording destroyed without
  // finishing leaves nothing behind.
  virtual bool Finish(std::string& error) = 0;
};

}  // namespace host
