#include "web/shown_frames.h"

namespace web {

void ShownFrames::FrameBegins(std::uint64_t number, pc::Nanos time) {
  Begun& slot = begun_[count_++ % kKept];
  slot.number = number;
  slot.time = time;
  slot.scene = scenes_.current();
}

const ShownFrames::Begun& ShownFrames::At(pc::Nanos presented) const {
  const std::uint64_t kept = count_ < kKept ? count_ : kKept;
  const Begun* best = &begun_[(count_ - kept) % kKept];
  for (std::uint64_t n = count_ - kept; n < count_; ++n) {
    const Begun& b = begun_[n % kKept];
    if (b.time <= presented) best = &b;
  }
  return *best;
}

}  // namespace web
