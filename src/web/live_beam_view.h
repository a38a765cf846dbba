// The beam view over the live picture (B), as the window shows it: from the moment it is turned
// on, every frame is gathered as the beam view's pages see it and drawn inside its raster with a
// mark for each access, a frame after it was displayed (once its last access is known), and it
// is shown in step with the frame on screen.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "host/core/beam_view/beam_picture.h"
#include "host/core/beam_view/beam_routines.h"
#include "host/core/beam_view/frame_collector.h"
#include "host/core/run.h"

namespace web {

class LiveBeamView {
 public:
  struct Shot {
    std::uint64_t frame = 0;
    std::uint64_t serial = 0;  // counts from 1 over every picture drawn
    host::BeamPicture picture;
    host::BeamRoutines routines;  // for the overlay to name the one nearest the beam
  };

  // Gathers the frames of `run` from now on.
  void Watch(host::Run& run);
  // Lets `run` go on without it.
  void StopWatching(host::Run& run);
  // The run it watched is gone (a jump), and its pictures with it.
  void Forget();

  // The newest picture of a frame up to `frame`; null if there is none.
  const Shot* PictureFor(std::uint64_t frame) const;

 private:
  // The machine runs ahead of the screen by a few frames; a picture is kept until the screen has
  // gone past it.
  static constexpr std::size_t kShots = 12;

  std::unique_ptr<host::FrameCollector> collector_;
  std::deque<Shot> shots_;
  std::uint64_t serial_ = 0;
};

}  // namespace web
