// One run of the intro in the page, from power-on: played at the machine's pace with its sound
// (keys typed into the page go to the PC), or as fast as the page can run it with nothing shown
// or heard, for the frame and sound hashes.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/frame_slot.h"
#include "host/options.h"
#include "host/pacing.h"
#include "host/scene_timeline.h"
#include "web/run_hashes.h"
#include "web/shown_frames.h"

namespace web {

struct PageRunSettings {
  bool fast = false;
  std::optional<host::StartPoint> start_at;
  // In the fast mode, the frame whose pixels are kept as the still.
  std::optional<std::uint64_t> still_frame;
};

// What the page's script looks at while the run goes on.
struct PageRunView {
  host::FrameSlot frames;
  // Scan code and character of each key typed since the machine last looked.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> keys;
  host::ShownFrame still;
  bool still_taken = false;
  RunHashes hashes;
  const ShownFrames* shown = nullptr;  // while a run goes on
};

// Runs the intro to its end (and, when played, on over its last screen until a key); returns its
// exit code.
int RunInPage(const PageRunSettings& settings, host::Presentation& presentation, PageRunView& view);

}  // namespace web
