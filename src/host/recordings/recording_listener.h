// The run's recordings on a run of the core: fed from its frames and sound, started with it,
// and ended where the program ends (the video alone going on over the last screen).
#pragma once

#include "host/core/run.h"
#include "host/recordings/recordings.h"

namespace host {

class RecordingListener : public RunListener {
 public:
  explicit RecordingListener(Recordings& recordings) : recordings_(recordings) {}

  // Each run the recordings are fed from (after a jump, the one the viewer made again).
  void Connect(Run& run);
  void RunStarted(pc::Machine& machine, pc::Nanos time) override;
  void ProgramEnded(pc::Machine& machine) override;

 private:
  Recordings& recordings_;
  Run* run_ = nullptr;
};

}  // namespace host
