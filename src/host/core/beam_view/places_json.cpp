/*
 * Writes the places as three JSON arrays that refer to each other by index: a place names its file
 * and its chain of routines, and a routine names its file. The places are turned into text first,
 * because that pass hands out the file and routine numbers, but they are put last in the output.
 * The result starts with a comma, so it must follow another member of an open object.
 */
#include "host/core/beam_view/places_json.h"

#include <map>
#include <set>
#include <tuple>

#include "host/core/beam_view/intro_sources.h"
#include "host/core/beam_view/json_text.h"

namespace host {

namespace {

// Numbers things in the order they first come.
template <typename Key>
class Numbering {
 public:
  int operator()(const Key& key) {
    // The size before the insertion is the new key's index in order_; a key seen before keeps its
    // first number.
    const auto [it, added] = numbers_.emplace(key, static_cast<int>(order_.size()));
    if (added) order_.push_back(key);
    return it->second;
  }
  const std::vector<Key>& order() const { return order_; }

 private:
  std::map<Key, int> numbers_;
  std::vector<Key> order_;
};

using RoutineKey = std::tuple<std::string, int, std::uint32_t>;  // name, file, line

std::string Lines(const std::string& path, const std::set<std::uint32_t>& numbers) {
  std::string out = "{";
  for (const std::uint32_t n : numbers) {
    const std::optional<std::string_view> text = IntroSourceLine(path, n);
    // The range asked for may run past the file's end, so such lines are left out. That is why the
    // comma depends on what has been written and not on a count.
    if (!text) continue;
    if (out.size() > 1) out += ',';
    out += '"' + std::to_string(n) + "\":" + JsonString(*text);
  }
  return out + "}";
}

}  // namespace

std::string PlacesJson(const std::vector<CodePlace>& places) {
  Numbering<std::string> files;
  Numbering<RoutineKey> routines;
  std::map<int, std::set<std::uint32_t>> quoted;  // file -> lines
  std::string places_out;
  for (const CodePlace& p : places) {
    const int file = p.known() ? files(p.file) : -1;
    if (p.known()) {
      std::set<std::uint32_t>& lines = quoted[file];
      const std::uint32_t first = p.line > kQuotedLinesAround ? p.line - kQuotedLinesAround : 1;
      for (std::uint32_t n = first; n <= p.line + kQuotedLinesAround; ++n) lines.insert(n);
    }
    std::string chain;
    for (const CodeRoutine& r : p.chain) {
      if (!chain.empty()) chain += ',';
      chain += std::to_string(routines({r.name, files(r.file), r.line}));
    }
    if (!places_out.empty()) places_out += ',';
    places_out += '[' + std::to_string(file) + ',' + std::to_string(p.line) + ",[" + chain + "]]";
  }
  std::string out = ",\"files\":[";
  for (std::size_t i = 0; i < files.order().size(); ++i) {
    if (i) out += ',';
    const std::string& path = files.order()[i];
    const auto lines = quoted.find(static_cast<int>(i));
    // A file that only routines name has no quoted lines and gets an empty object.
    out += "{\"path\":" + JsonString(path) +
           ",\"lines\":" + (lines == quoted.end() ? "{}" : Lines(path, lines->second)) + "}";
  }
  out += "],\"routines\":[";
  for (std::size_t i = 0; i < routines.order().size(); ++i) {
    if (i) out += ',';
    const auto& [name, file, line] = routines.order()[i];
    out += '[' + JsonString(name) + ',' + std::to_string(file) + ',' + std::to_string(line) + ']';
  }
  return out + "],\"places\":[" + places_out + "]";
}

}  // namespace host
