// One output of a run, fed while the machine runs.
#pragma once

#include <string>

#include "host/files/publication.h"

namespace host {

class Recording {
 public:
  // A recording destroyed without its publication leaves nothing behind: no temporary file, no
  // frame, no directory it made.
  virtual ~Recording() = default;
  // The run is over: completes the output, which does not carry its name yet. False with one
  // line in `error` when it cannot be completed.
  virtual bool Finish(std::string& error) = 0;
  // Hands what it wrote to the publication that gives every output its name at once.
  virtual void Stage(Publication& publication) = 0;
  // The publication has been made: what it wrote is the user's now.
  virtual void Published() {}
};

// Finishes one recording and gives it its name on its own.
inline bool Commit(Recording& recording, std::string& error) {
  if (!recording.Finish(error)) return false;
  Publication publication;
  recording.Stage(publication);
  if (!publication.Publish(error)) return false;
  recording.Published();
  return true;
}

}  // namespace host
