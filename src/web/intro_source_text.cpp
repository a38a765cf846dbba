#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <string>

#include "host/core/beam_view/intro_sources.h"

namespace host {

namespace {

// The text the page's script holds for `path` as UTF-8 from malloc, its length in *size; null
// for a file it does not hold.
EM_JS(char*, FetchIntroSource, (const char* path, int* size), {
  const text = (Module['introSources'] || {})[UTF8ToString(path)];
  if (text == null) return 0;
  const bytes = new TextEncoder().encode(text);
  const at = _malloc(bytes.length + 1);
  HEAPU8.set(bytes, at);
  HEAP32[size >> 2] = bytes.length;
  return at;
});

}  // namespace

// The page's script holds the intro's sources once for both WebAssembly files; a file is copied
// in the first time a beam view quotes it and kept, as the native table is, for the whole run.
std::string_view IntroSourceText(std::string_view path) {
  static std::map<std::string, std::string, std::less<>> copied;
  auto file = copied.find(path);
  if (file == copied.end()) {
    int size = 0;
    char* bytes = FetchIntroSource(std::string(path).c_str(), &size);
    std::string text;
    if (bytes) {
      text.assign(bytes, static_cast<std::size_t>(size));
      std::free(bytes);
    }
    file = copied.emplace(path, std::move(text)).first;
  }
  return file->second;
}

}  // namespace host
