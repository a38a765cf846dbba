#include "host/files/publication.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/files/quoted_path.h"

namespace host {

namespace {

// Only a file (or a link) that the run replaces may trade places with its new version: a
// directory or anything else under the name is the user's, and is never moved out of sight.
bool MayBeExchanged(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
  return false;
}

}  // namespace

Publication::~Publication() {
  for (const Entry& e : entries_) {
    if (e.made == Made::kNotYet) e.temporary.directory->Remove(e.temporary.name);
  }
}

void Publication::Rename(HeldName temporary, std::string target) {
  entries_.push_back({std::move(temporary), std::move(target)});
}

void Publication::Remove(std::string stale) {
  stale_.push_back(std::move(stale));
}

// A file that is already there is exchanged with the new one rather than overwritten, so that
// it survives under the temporary name until every other rename has been made too.
Publication::Made Publication::MakeOne(const Entry& e) {
  const int from_dir = e.temporary.directory->fd();
  const char* from = e.temporary.name.c_str();
  const char* to = e.target.c_str();
  if (::renameat2(from_dir, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return Made::kNew;
  if (errno == EEXIST) {
    if (!MayBeExchanged(e.target)) return Made::kNotYet;
    if (::renameat2(from_dir, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) return Made::kExchanged;
  }
  if (errno != EINVAL) return Made::kNotYet;
  // A file system without these renames: the file is replaced, and that cannot be undone.
  struct stat st {};
  const bool there = ::lstat(to, &st) == 0;
  if (there && !MayBeExchanged(e.target)) return Made::kNotYet;
  if (::renameat(from_dir, from, AT_FDCWD, to) != 0) return Made::kNotYet;
  return there ? Made::kReplaced : Made::kNew;
}

bool Publication::Publish(std::string& error) {
  for (Entry& e : entries_) {
    e.made = MakeOne(e);
    if (e.made == Made::kNotYet) {
      error = "cannot write " + QuotedPath(e.target) + ": " + std::strerror(errno);
      UndoAll();
      return false;
    }
  }
  for (const Entry& e : entries_) {
    // Under the temporary name now lies the file that was replaced.
    if (e.made == Made::kExchanged) e.temporary.directory->Remove(e.temporary.name);
  }
  for (const std::string& s : stale_) ::unlink(s.c_str());
  return true;
}

void Publication::UndoAll() {
  for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
    const int temporary_dir = e->temporary.directory->fd();
    const char* temporary = e->temporary.name.c_str();
    const char* target = e->target.c_str();
    switch (e->made) {
      case Made::kNew:
        if (::renameat(AT_FDCWD, target, temporary_dir, temporary) != 0) ::unlink(target);
        break;
      case Made::kExchanged:
        ::renameat2(temporary_dir, temporary, AT_FDCWD, target, RENAME_EXCHANGE);
        break;
      case Made::kReplaced:
      case Made::kNotYet:
        break;
    }
    e->made = Made::kNotYet;
  }
}

}  // namespace host
