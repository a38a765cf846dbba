#include "host/files/held_directory.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>

namespace host {

namespace {

constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;
// Enough tries that a name is found in any directory that a person could fill.
constexpr int kMostTries = 1000;

std::string RandomLetters() {
  unsigned char bytes[kRandomLetters];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness, the clock still makes clashes rare, and a clash only
    // costs another try.
    const auto seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>(seed >> (i * 7));
    }
  }
  std::string letters;
  for (const unsigned char b : bytes) letters += kNameLetters[b % kNameLetters.size()];
  return letters;
}

}  // namespace

std::shared_ptr<const HeldDirectory> HeldDirectory::Open(const std::string& path) {
  // Files that lie in one directory share its descriptor: a run may write thousands of pages
  // into one, and each keeps its directory until the run's outputs are published.
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const HeldDirectory>> held;
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::lock_guard lock(mutex);
  if (const auto known = held[path].lock()) {
    struct stat now {
    }, then{};
    // Unless the directory there now is another one, put there after the first was moved.
    if (::fstat(fd, &now) == 0 && ::fstat(known->fd(), &then) == 0 && now.st_dev == then.st_dev &&
        now.st_ino == then.st_ino) {
      ::close(fd);
      return known;
    }
  }
  auto made = std::shared_ptr<const HeldDirectory>(new HeldDirectory(fd));
  held[path] = made;
  return made;
}

HeldDirectory::~HeldDirectory() {
  ::close(fd_);
}

std::string HeldDirectory::HiddenName(std::string_view stem) const {
  long longest = ::fpathconf(fd_, _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  const auto longest_name = static_cast<std::size_t>(longest);
  const std::size_t added = 2 + kRandomLetters;  // the two dots and the letters
  const std::size_t room = longest_name > added ? longest_name - added : 0;
  std::string name;
  name.reserve(added + std::min(room, stem.size()));
  name.append(".").append(stem.substr(0, room)).append(".").append(RandomLetters());
  return name;
}

int HeldDirectory::CreateHiddenFile(std::string_view stem, std::string& name) const {
  for (int i = 0; i < kMostTries; ++i) {
    name = HiddenName(stem);
    const int fd = ::openat(fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool HeldDirectory::CreateHiddenDirectory(std::string_view stem, std::string& name) const {
  for (int i = 0; i < kMostTries; ++i) {
    name = HiddenName(stem);
    if (::mkdirat(fd_, name.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

void HeldDirectory::Remove(const std::string& name) const {
  ::unlinkat(fd_, name.c_str(), 0);
}

void HeldDirectory::RemoveDirectory(const std::string& name) const {
  ::unlinkat(fd_, name.c_str(), AT_REMOVEDIR);
}

}  // namespace host
