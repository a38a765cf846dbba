// The beam view's page of a frame the page has shown, made in the browser by the code that makes
// --beam-view's pages: the run is made again from power-on, with the same keys at the same times,
// unseen and as fast as the page runs it, with the beam view's collector on it from the start,
// up to the frame; its picture goes into the page as the browser's canvas encodes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/core/beam_view/frame_collector.h"
#include "host/core/stepped_run.h"

namespace web {

class BeamPageMaker : private host::RunListener {
 public:
  // `settings`: those of the run the frame was shown in, its keys among them.
  BeamPageMaker(host::RunSettings settings, std::uint64_t frame);

  // Runs for up to `budget_ms` of the page's time.
  void Advance(double budget_ms);
  // The page is made, or the run ended without reaching the frame.
  bool done() const { return done_; }

  std::uint64_t frame() const { return frame_; }
  // Empty if the run never reached the frame.
  const std::string& page() const { return page_; }
  // How far the run has gone, in machine time.
  pc::Nanos machine_time() const { return machine_time_; }

 private:
  void Collected(host::FrameView& view);

  std::uint64_t frame_;
  host::StopSwitch stop_;
  host::FrameCollector collector_;
  std::unique_ptr<host::SteppedRun> stepped_;
  std::string page_;
  pc::Nanos machine_time_ = 0;
  bool done_ = false;
};

}  // namespace web
