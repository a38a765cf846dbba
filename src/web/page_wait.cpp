#include "web/page_wait.h"

#include <emscripten.h>

namespace web {

void GiveBrowserTurn(int milliseconds) {
  emscripten_sleep(static_cast<unsigned>(milliseconds));
}

}  // namespace web
