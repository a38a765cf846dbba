#include "host/files/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMostLinksFollowed = 40;

std::string CannotWrite(const std::string& path, const std::string& why) {
  return "cannot write " + path + ": " + why;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string IdentityOf(const struct stat& st) {
  return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Follows a chain of symbolic links that ends in nothing, to the path the file is to be made at.
std::optional<std::string> FollowDanglingLinks(std::string path, int& error_number) {
  for (int i = 0; i < kMostLinksFollowed; ++i) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT) return path;  // not a link (or not there at all)
      error_number = errno;
      return std::nullopt;
    }
    target[n] = '\0';
    path = target[0] == '/' ? std::string(target) : DirectoryOf(path) + "/" + target;
  }
  error_number = ELOOP;
  return std::nullopt;
}

bool IsStream(mode_t mode) {
  return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string IdentityOfDescriptor(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? IdentityOf(st) : std::string();
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::optional<OutputTarget> ResolveOutput(const std::string& option, const std::string& path,
                                          std::string& error) {
  OutputTarget target;
  target.option = option;
  target.path = path;
  if (path.empty() || path.back() == '/') {
    error = CannotWrite(path, std::strerror(EISDIR));
    return std::nullopt;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = CannotWrite(path, std::strerror(EISDIR));
      return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) && !IsStream(st.st_mode)) {
      error = CannotWrite(path, "neither a file nor a pipe, terminal or character device");
      return std::nullopt;
    }
    // A file the user may not write is not ours to replace, even though its directory would let
    // a rename through.
    if (::access(path.c_str(), W_OK) != 0) {
      error = CannotWrite(path, std::strerror(errno));
      return std::nullopt;
    }
    target.identity = IdentityOf(st);
    if (IsStream(st.st_mode)) {
      target.kind = TargetKind::kStream;
      return target;
    }
    target.real_path = RealPath(path);
    target.mode = st.st_mode & 07777;
    target.owner = st.st_uid;
    target.group = st.st_gid;
  } else if (errno == ENOENT) {
    int error_number = 0;
    const auto made_at = FollowDanglingLinks(path, error_number);
    if (!made_at) {
      error = CannotWrite(path, std::strerror(error_number));
      return std::nullopt;
    }
    const std::string dir = RealPath(DirectoryOf(*made_at));
    if (dir.empty()) {
      error = CannotWrite(path, std::strerror(errno));
      return std::nullopt;
    }
    target.real_path = (dir == "/" ? "" : dir) + "/" + BaseOf(*made_at);
    target.identity = "path " + target.real_path;
    target.mode = NewFileMode();
  } else {
    error = CannotWrite(path, std::strerror(errno));
    return std::nullopt;
  }
  // The temporary file and the rename both need the directory.
  if (::access(DirectoryOf(target.real_path).c_str(), W_OK | X_OK) != 0) {
    error = CannotWrite(path, std::strerror(errno));
    return std::nullopt;
  }
  return target;
}

std::optional<DirectoryTarget> ResolveOutputDirectory(const std::string& option,
                                                      const std::string& path, std::string& error) {
  DirectoryTarget target;
  target.option = option;
  target.path = path;
  std::string existing = path;
  while (!existing.empty() && existing.size() > 1 && existing.back() == '/') existing.pop_back();
  struct stat st {};
  // Walks up to the first directory that is there; those below it are to be made.
  while (::stat(existing.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = "cannot create directory " + existing + ": " + std::strerror(errno);
      return std::nullopt;
    }
    target.missing.insert(target.missing.begin(), existing);
    const std::string parent = DirectoryOf(existing);
    if (parent == existing) break;
    existing = parent;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = "cannot create directory " + (target.missing.empty() ? path : target.missing[0]) +
            ": " + std::strerror(target.missing.empty() ? EEXIST : ENOTDIR);
    return std::nullopt;
  }
  if (::access(existing.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write into " + existing + ": " + std::strerror(errno);
    return std::nullopt;
  }
  target.real_path = RealPath(existing);
  for (const std::string& m : target.missing) {
    target.real_path += '/';
    target.real_path += BaseOf(m);
  }
  return target;
}

}  // namespace host
