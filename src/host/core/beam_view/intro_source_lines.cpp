/*
 * Looks up one line of an embedded source file by path and number, under a lock, in a map of split
 * files.
 */
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/core/beam_view/intro_sources.h"

namespace host {

namespace {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final line end adds no empty line: "a\nb\n" gives two lines.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

// Each file is split into lines once, the first time a page quotes it.
std::optional<std::string_view> IntroSourceLine(std::string_view path, std::uint32_t number) {
  static std::mutex mutex;
  // The lines are views into IntroSourceText's text, which must outlive this map.
  static std::map<std::string, std::vector<std::string_view>, std::less<>> files;
  const std::lock_guard lock(mutex);
  auto file = files.find(path);
  if (file == files.end()) file = files.emplace(path, SplitLines(IntroSourceText(path))).first;
  if (number == 0 || number > file->second.size()) return std::nullopt;
  return file->second[number - 1];
}

}  // namespace host
