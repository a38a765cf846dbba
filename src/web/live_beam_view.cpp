#include "web/live_beam_view.h"

namespace web {

void LiveBeamView::Watch(host::Run& run) {
  collector_ = std::make_unique<host::FrameCollector>(
      [](std::uint64_t) { return true; },
      [this](host::FrameView& view) {
        if (shots_.size() == kShots) shots_.pop_front();
        shots_.push_back(
            {view.number, ++serial_, host::DrawBeamPicture(view), host::BeamRoutines(view)});
      });
  collector_->WatchScenes(&run.scenes());
  collector_->Connect(run.machine());
  run.machine().SetIoTrace(collector_.get());
  run.frames().Add(collector_.get());
}

void LiveBeamView::StopWatching(host::Run& run) {
  if (!collector_) return;
  run.machine().SetIoTrace(nullptr);
  run.frames().Remove(collector_.get());
  Forget();
}

void LiveBeamView::Forget() {
  collector_.reset();
  shots_.clear();
}

const LiveBeamView::Shot* LiveBeamView::PictureFor(std::uint64_t frame) const {
  for (auto shot = shots_.rbegin(); shot != shots_.rend(); ++shot) {
    if (shot->frame <= frame) return &*shot;
  }
  return nullptr;
}

}  // namespace web
