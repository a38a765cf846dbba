// The keys that belong to the viewer rather than to the PC, as data: which key does what, and the
// words the help and the overlay show for it. Every other key goes to the PC's keyboard.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "host/core/key_usage.h"

namespace host {

enum class ViewerCommand {
  kQuit,
  kFullscreen,
  kPause,
  kStep,  // only while paused
  kNextScene,
  kPreviousScene,
  kPowerOn,
  kMute,
  kStill,
  kOverlay,
  kBeamView,
};

struct ViewerKey {
  KeyUsage key;
  bool with_alt;
  ViewerCommand command;
  const char* key_name;
  const char* does;
};

std::span<const ViewerKey> ViewerKeys();

// The command a key press gives, if the viewer keeps it; `paused` because the step key is the
// PC's while the run goes on.
std::optional<ViewerCommand> ViewerCommandFor(const KeyPress& press, bool paused);

// One line a command, its keys first: "F11, Alt+Enter  fullscreen on, off"; 38 columns at most,
// so that it fits the overlay of the smallest window. `keys`: a front end's own words for them.
std::string ViewerKeyTable(std::span<const ViewerKey> keys = ViewerKeys());

}  // namespace host
