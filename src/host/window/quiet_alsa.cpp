#include "host/window/quiet_alsa.h"

#include <dlfcn.h>

namespace host {

namespace {

void Ignore(const char*, int, const char*, int, const char*, ...) {}

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

}  // namespace

void QuietAlsa() {
  // Loaded for good: unloading it would take the handler with it.
  void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  if (auto set = reinterpret_cast<SetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(&Ignore);
  }
}

}  // namespace host
