#include "web/page_keys.h"

#include <vector>

namespace web {

std::span<const host::ViewerKey> PageViewerKeys() {
  static const std::vector<host::ViewerKey> keys = [] {
    std::vector<host::ViewerKey> page(host::ViewerKeys().begin(), host::ViewerKeys().end());
    for (host::ViewerKey& k : page) {
      if (k.command == host::ViewerCommand::kQuit) k.does = "leave fullscreen";
      if (k.command == host::ViewerCommand::kStill) k.does = "save the picture";
    }
    return page;
  }();
  return keys;
}

}  // namespace web
