#include "host/core/viewer_keys.h"

#include <array>
#include <cstring>

namespace host {

namespace {

constexpr std::array kViewerKeys = {
    ViewerKey{KeyUsage::kEscape, false, ViewerCommand::kQuit, "Escape", "quit, keep recordings"},
    ViewerKey{KeyUsage::kF11, false, ViewerCommand::kFullscreen, "F11", "fullscreen on, off"},
    ViewerKey{KeyUsage::kReturn, true, ViewerCommand::kFullscreen, "Alt+Enter",
              "fullscreen on, off"},
    ViewerKey{LetterKey('p'), false, ViewerCommand::kPause, "P", "pause, resume"},
    ViewerKey{KeyUsage::kPause, false, ViewerCommand::kPause, "Pause", "pause, resume"},
    ViewerKey{KeyUsage::kPeriod, false, ViewerCommand::kStep, ".", "one frame on (paused)"},
    ViewerKey{KeyUsage::kPageDown, false, ViewerCommand::kNextScene, "Page Down", "next scene"},
    ViewerKey{KeyUsage::kPageUp, false, ViewerCommand::kPreviousScene, "Page Up",
              "scene start, previous"},
    ViewerKey{KeyUsage::kHome, false, ViewerCommand::kPowerOn, "Home", "power-on"},
    ViewerKey{LetterKey('m'), false, ViewerCommand::kMute, "M", "mute, unmute"},
    ViewerKey{KeyUsage::kF12, false, ViewerCommand::kStill, "F12", "still of the frame"},
    ViewerKey{KeyUsage::kTab, false, ViewerCommand::kOverlay, "Tab", "overlay on, off"},
    ViewerKey{LetterKey('b'), false, ViewerCommand::kBeamView, "B", "beam view marks"},
};

constexpr std::size_t kKeyColumn = 16;

}  // namespace

std::span<const ViewerKey> ViewerKeys() {
  return kViewerKeys;
}

std::optional<ViewerCommand> ViewerCommandFor(const KeyPress& press, bool paused) {
  for (const ViewerKey& k : kViewerKeys) {
    if (k.key != press.key || k.with_alt != press.modifiers.alt) continue;
    if (k.command == ViewerCommand::kStep && !paused) return std::nullopt;
    return k.command;
  }
  return std::nullopt;
}

std::string ViewerKeyTable(std::span<const ViewerKey> all) {
  std::string table;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ViewerKey& k = all[i];
    // A key that does what the one before does shares its line.
    if (i > 0 && all[i - 1].command == k.command) continue;
    std::string keys = k.key_name;
    for (std::size_t j = i + 1; j < all.size() && all[j].command == k.command; ++j) {
      keys += std::string(", ") + all[j].key_name;
    }
    keys.resize(std::max(keys.size() + 2, kKeyColumn), ' ');
    table += keys + k.does + "\n";
  }
  return table;
}

}  // namespace host
