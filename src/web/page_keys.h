// The viewer's keys as the page words them, for its overlay: the window's keys, but Escape leaves
// fullscreen (a page quits nothing) and F12 saves the picture as a file.
#pragma once

#include <span>

#include "host/core/viewer_keys.h"

namespace web {

std::span<const host::ViewerKey> PageViewerKeys();

}  // namespace web
