/*
 * Passes the run's events to the recordings; Connect must come before ProgramEnded, which takes
 * the feeds from the run kept there.
 */
#include "host/recordings/recording_listener.h"

namespace host {

void RecordingListener::Connect(Run& run) {
  run_ = &run;
  recordings_.Connect(run.frames(), run.audio(), run.scenes());
}

void RecordingListener::RunStarted(pc::Machine& machine, pc::Nanos) {
  recordings_.Started(machine);
}

void RecordingListener::ProgramEnded(pc::Machine& machine) {
  recordings_.EndWithProgram(machine, run_->frames(), run_->audio());
}

}  // namespace host
