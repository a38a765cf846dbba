#include "host/files/publication.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

Publication::~Publication() {
  for (const Entry& e : entries_) {
    if (e.made == Made::kNotYet) ::unlink(e.temporary.c_str());
  }
}

void Publication::Rename(std::string temporary, std::string target) {
  entries_.push_back({std::move(temporary), std::move(target)});
}

void Publication::Remove(std::string stale) {
  stale_.push_back(std::move(stale));
}

// A file that is already there is exchanged with the new one rather than overwritten, so that
// it survives under the temporary name until every other rename has been made too.
Publication::Made Publication::MakeOne(const Entry& e) {
  const char* from = e.temporary.c_str();
  const char* to = e.target.c_str();
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return Made::kNew;
  if (errno == EEXIST) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) return Made::kExchanged;
  }
  // A file system without the exchange: the file is replaced, and that cannot be undone.
  if (errno == EINVAL && ::rename(from, to) == 0) return Made::kReplaced;
  return Made::kNotYet;
}

bool Publication::Publish(std::string& error) {
  for (Entry& e : entries_) {
    e.made = MakeOne(e);
    if (e.made == Made::kNotYet) {
      error = "cannot write " + e.target + ": " + std::strerror(errno);
      UndoAll();
      return false;
    }
  }
  for (const Entry& e : entries_) {
    if (e.made == Made::kExchanged) ::unlink(e.temporary.c_str());  // the replaced file
  }
  for (const std::string& s : stale_) ::unlink(s.c_str());
  return true;
}

void Publication::UndoAll() {
  for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
    const char* temporary = e->temporary.c_str();
    const char* target = e->target.c_str();
    switch (e->made) {
      case Made::kNew:
        if (::rename(target, temporary) != 0) ::unlink(target);
        break;
      case Made::kExchanged:
        ::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE);
        break;
      case Made::kReplaced:
      case Made::kNotYet:
        break;
    }
    e->made = Made::kNotYet;
  }
}

}  // namespace host
