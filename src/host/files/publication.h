// The moment a run's outputs get their names: every finished temporary file is renamed onto its
// target together, and either all of them carry their names afterwards or, after a failure, none
// does and every file they replaced is back as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/files/held_directory.h"

namespace host {

// A temporary file by its name in the directory it was made in, found there wherever the
// directory has been moved.
struct HeldName {
  std::shared_ptr<const HeldDirectory> directory;
  std::string name;
};

class Publication {
 public:
  Publication() = default;
  // Removes every temporary file that did not get its name.
  ~Publication();
  Publication(const Publication&) = delete;
  Publication& operator=(const Publication&) = delete;

  // `temporary` (a finished file, on the same file system as `target`) is to become `target`.
  void Rename(HeldName temporary, std::string target);
  // `stale` is to disappear once every rename has been made.
  void Remove(std::string stale);

  // All the renames or none; false with one line in `error`.
  bool Publish(std::string& error);

 private:
  // How a rename was made, which is how it is undone.
  enum class Made { kNotYet, kNew, kExchanged, kReplaced };
  struct Entry {
    HeldName temporary;
    std::string target;
    Made made = Made::kNotYet;
  };
  static Made MakeOne(const Entry& entry);
  void UndoAll();

  std::vector<Entry> entries_;
  std::vector<std::string> stale_;
};

}  // namespace host
