// Finished frames handed from the machine's thread to the window's: the machine never waits for
// the screen, and the screen only ever shows whole frames.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/core/scene_timeline.h"
#include "pc/vga/vga.h"

namespace host {

// A frame as the window gets it: which it is, its size and its RGB bytes.
struct ShownFrame {
  std::uint64_t number = 0;
  pc::Nanos time = 0;  // when it was done
  std::string scene;
  int width = pc::FrameSink::kWidth;
  int height = pc::FrameSink::kHeight;
  std::vector<std::uint8_t> rgb;
};

// The window at a turn of its loop, for whoever waits for it to reach a state.
struct WindowTurn {
  std::uint64_t frame = 0;  // the frame on screen
  bool paused = false;
  // The machine has made a frame past what is presented: the frame on screen stays until the
  // presentation moves on.
  bool settled = false;
  // A jump under way for a while says where it goes, over the picture.
  bool jump_said = false;
  // The routine the overlay names for the beam's line, while it shows the beam view; else empty.
  std::string beam_routine;
};

class FrameSlot : public pc::FrameSink {
 public:
  FrameSlot();

  // Where each frame's scene comes from.
  void WatchScenes(const SceneTimeline* scenes) { scenes_ = scenes; }

  // On the machine's thread.
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;

  // On the window's thread: the newest frame whose time has come, if it is newer than the last
  // one taken; copied into `frame`.
  bool TakeDue(pc::Nanos presented_time, ShownFrame& frame);
  // Whether a frame made after `presented_time` is held: then nothing due is still to come.
  bool HoldsFrameAfter(pc::Nanos presented_time);
  // Drops every frame held (those of a run given up).
  void Clear();
  // Frames that a newer one replaced before they were taken.
  std::uint64_t frames_passed_over();

 private:
  // A few frames of lead: the machine runs ahead of what is heard by the audio queue's length.
  static constexpr std::size_t kFrames = 8;
  struct Held {
    std::uint64_t serial = 0;  // 0: empty
    pc::Nanos time = 0;
    ShownFrame frame;
  };
  const SceneTimeline* scenes_ = nullptr;
  std::mutex mutex_;
  std::array<Held, kFrames> frames_;
  std::uint64_t next_serial_ = 1;
  std::uint64_t taken_serial_ = 0;
  std::uint64_t passed_over_ = 0;
};

}  // namespace host
