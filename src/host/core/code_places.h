// The places of the program's calls as a watcher keeps them once the call is over: the line of
// the call and the chain of routines that led to it, each told once and numbered, so that a trace
// line or a beam view's mark carries a number and the words are written once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/program_places.h"

namespace host {

struct CodeRoutine {
  std::string name;
  std::string file;  // where it is defined
  std::uint32_t line = 0;
};

struct CodePlace {
  std::string file;  // empty where no line of the program made the access
  std::uint32_t line = 0;
  std::vector<CodeRoutine> chain;  // outermost first

  bool known() const { return !file.empty(); }
  // "Main > MainSequence > ScrollerScene > Scroll"
  std::string ChainText() const;
  // The routine the line is in; empty without one.
  const std::string& Innermost() const;
};

class CodePlaces {
 public:
  static constexpr int kNone = -1;

  // The number of the machine's place as it stands; kNone where neither a line nor a routine of
  // the program is making the access (the machine's own code in a hardware interrupt).
  int Intern(const pc::ProgramPlaces& machine);
  const CodePlace& at(int number) const { return places_[static_cast<std::size_t>(number)]; }
  std::size_t size() const { return places_.size(); }

 private:
  // The place as pointers into the program's own constants: a call site's file and line, then
  // each routine's name, file and line, innermost first.
  using Key = std::vector<std::uintptr_t>;
  void KeyOf(const pc::ProgramPlaces& machine, Key& key) const;
  int Add(const pc::ProgramPlaces& machine, const Key& key);

  std::vector<CodePlace> places_;
  std::map<Key, int> numbers_;
  Key key_;  // reused, so that a look-up allocates nothing
  Key last_key_;
  int last_number_ = kNone;
};

}  // namespace host
