/*
 * Turns the machine's current call site and routine chain into a small number. Intern builds a key
 * of addresses and lines, tries the previous key, then the map, and only for a new place has Add
 * copy the texts. Numbers index places_, which only grows, so a number once given stays good.
 */
#include "host/core/code_places.h"

namespace host {

namespace {

// Innermost returns a reference, so the empty answer needs an object that outlives the call.
const std::string kNoRoutine;

std::uintptr_t Bits(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace

std::string CodePlace::ChainText() const {
  std::string text;
  for (const CodeRoutine& r : chain) {
    if (!text.empty()) text += " > ";
    text += r.name;
  }
  return text;
}

const std::string& CodePlace::Innermost() const {
  return chain.empty() ? kNoRoutine : chain.back().name;
}

// Strings are compared by address, not by text, so equal names stored at two addresses make two
// places.
void CodePlaces::KeyOf(const pc::ProgramPlaces& machine, Key& key) const {
  key.clear();
  const pc::CodeSite site = machine.site();
  key.push_back(Bits(site.file));
  key.push_back(site.line);
  for (const pc::RoutineFrame* r = machine.routine(); r; r = r->caller) {
    key.push_back(Bits(r->name));
    key.push_back(Bits(r->defined_at.file));
    key.push_back(r->defined_at.line);
  }
}

// Most accesses come from the line the one before came from: that costs one comparison.
int CodePlaces::Intern(const pc::ProgramPlaces& machine) {
  if (!machine.site().known() && !machine.routine()) return kNone;
  KeyOf(machine, key_);
  if (last_number_ != kNone && key_ == last_key_) return last_number_;
  const auto found = numbers_.find(key_);
  const int number = found != numbers_.end() ? found->second : Add(machine, key_);
  last_key_ = key_;
  last_number_ = number;
  return number;
}

int CodePlaces::Add(const pc::ProgramPlaces& machine, const Key& key) {
  CodePlace place;
  const pc::CodeSite site = machine.site();
  if (site.known()) {
    place.file = site.file;
    place.line = site.line;
  }
  for (const pc::RoutineFrame* r = machine.routine(); r; r = r->caller) {
    // The walk goes from the innermost routine to its callers, so putting each in front leaves the
    // outermost first.
    place.chain.insert(place.chain.begin(),
                       {r->name, r->defined_at.file ? r->defined_at.file : "", r->defined_at.line});
  }
  // Taken before the push, so it is the new entry's index.
  const int number = static_cast<int>(places_.size());
  places_.push_back(std::move(place));
  numbers_.emplace(key, number);
  return number;
}

}  // namespace host
