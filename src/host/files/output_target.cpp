#include "host/files/output_target.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/files/quoted_path.h"

namespace host {

namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMostLinksFollowed = 40;

std::string CannotWrite(const std::string& path, const std::string& why) {
  return "cannot write " + QuotedPath(path) + ": " + why;
}

// A path that works from here but has no full form the system takes (a working directory deeper
// than PATH_MAX): its temporary file and its rename could not be made where it lies.
std::string CannotResolve(const std::string& path, int error_number) {
  return CannotWrite(path,
                     std::string("its full path cannot be found: ") + std::strerror(error_number));
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string IdentityOf(const struct stat& st) {
  return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The path a link names, taken from where the link lies.
std::string LinkedPath(const std::string& link, const char* target) {
  return target[0] == '/' ? std::string(target) : DirectoryOf(link) + "/" + target;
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
    path = LinkedPath(path, target);
  }
  error_number = ELOOP;
  return std::nullopt;
}

bool IsStream(mode_t mode) {
  return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `dir` (a full path) is this process's table of descriptors in /proc: its own
// (/proc/PID/fd) or one of its threads' (/proc/PID/task/TID/fd), which is the same table.
bool IsOwnDescriptorTable(const std::string& dir) {
  // The process as the mounted /proc numbers it, which in a container may not be getpid().
  char self[32];
  const ssize_t n = ::readlink("/proc/self", self, sizeof self - 1);
  if (n <= 0) return false;
  const std::string process = "/proc/" + std::string(self, static_cast<std::size_t>(n));
  if (dir == process + "/fd") return true;
  const std::string tasks = process + "/task/";
  return dir.starts_with(tasks) && dir.ends_with("/fd") &&
         IsNumber(dir.substr(tasks.size(), dir.size() - tasks.size() - 3));
}

// The descriptor of this process that `path` names, as /dev/stdout, /dev/fd/N and
// /proc/self/fd/N do: its links are followed up to an entry of the process's own descriptor
// table, whose link is not followed, since it stands for the open descriptor itself.
std::optional<int> OwnDescriptorNamedBy(std::string path) {
  for (int i = 0; i < kMostLinksFollowed; ++i) {
    const std::string base = BaseOf(path);
    if (IsNumber(base) && IsOwnDescriptorTable(RealPath(DirectoryOf(path)))) {
      return std::stoi(base);
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return std::nullopt;
    target[n] = '\0';
    path = LinkedPath(path, target);
  }
  return std::nullopt;
}

// A descriptor the shell gave us (`--wav /dev/stdout >> log`) is written through as it is: its
// offset and its append mode are the shell's, and whatever it holds stays what it is.
std::optional<OutputTarget> ResolveOwnDescriptor(OutputTarget target, int fd, std::string& error) {
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat st {};
  if (flags < 0 || ::fstat(fd, &st) != 0) {
    error = CannotWrite(target.path, std::strerror(EBADF) + std::string(" (no such descriptor)"));
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    error = CannotWrite(target.path, std::strerror(EISDIR));
    return std::nullopt;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    error = CannotWrite(target.path, std::strerror(EBADF) + std::string(" (open for reading)"));
    return std::nullopt;
  }
  target.kind = TargetKind::kStream;
  target.own_descriptor = fd;
  target.identity = IdentityOf(st);
  target.shared_device = S_ISCHR(st.st_mode);
  return target;
}

std::string ProgramIdentity() {
  struct stat st {};
  return ::stat("/proc/self/exe", &st) == 0 ? IdentityOf(st) : std::string();
}

// Whether the process may pass over the sticky bit of a directory (root, as a rule).
bool MayActForAnyOwner() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Flags of a file or directory that no rename may get past.
std::optional<std::string> LockingFlags(const std::string& path) {
  struct statx stx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &stx) != 0) {
    return std::nullopt;
  }
  if ((stx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0) return "immutable";
  if ((stx.stx_attributes & STATX_ATTR_APPEND) != 0) return "append-only";
  return std::nullopt;
}

// Null when the directory takes a new name and gives up an old one, else why not.
std::optional<std::string> WhyNotChangeable(const std::string& dir) {
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::string(std::strerror(errno));
  if (const auto flags = LockingFlags(dir)) {
    return std::strerror(EPERM) + (" (its directory is " + *flags + ")");
  }
  return std::nullopt;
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

std::optional<std::string> WhyNotReplaceable(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;  // nothing there to replace
  if (S_ISDIR(st.st_mode)) return std::string(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    return std::string("neither a file nor a link, so not ours to replace");
  }
  if (const auto flags = LockingFlags(path)) {
    return std::strerror(EPERM) + (" (it is " + *flags + ")");
  }
  struct stat dir_st {};
  if (::stat(dir.c_str(), &dir_st) == 0 && (dir_st.st_mode & S_ISVTX) != 0 &&
      st.st_uid != ::geteuid() && dir_st.st_uid != ::geteuid() && !MayActForAnyOwner()) {
    return std::strerror(EPERM) + std::string(" (another user's file in a sticky directory)");
  }
  return std::nullopt;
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
  if (const auto fd = OwnDescriptorNamedBy(path)) return ResolveOwnDescriptor(target, *fd, error);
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
    if (target.identity == ProgramIdentity()) {
      error = CannotWrite(path, "it is this program itself");
      return std::nullopt;
    }
    if (IsStream(st.st_mode)) {
      target.kind = TargetKind::kStream;
      target.shared_device = S_ISCHR(st.st_mode);
      return target;
    }
    target.real_path = RealPath(path);
    if (target.real_path.empty()) {
      error = CannotResolve(path, errno);
      return std::nullopt;
    }
    // Found out now rather than by the rename at the end, after the whole run.
    if (const auto why =
            WhyNotReplaceable(DirectoryOf(target.real_path), BaseOf(target.real_path))) {
      error = CannotWrite(path, *why);
      return std::nullopt;
    }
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
      error = errno == ENAMETOOLONG ? CannotResolve(path, errno)
                                    : CannotWrite(path, std::strerror(errno));
      return std::nullopt;
    }
    target.real_path = (dir == "/" ? "" : dir) + "/" + BaseOf(*made_at);
    target.identity = "path " + target.real_path;
    target.mode = NewFileMode();
  } else {
    error = CannotWrite(path, std::strerror(errno));
    return std::nullopt;
  }
  if (target.real_path.size() >= PATH_MAX) {
    error = CannotResolve(path, ENAMETOOLONG);
    return std::nullopt;
  }
  // The temporary file and the rename both need the directory.
  if (const auto why = WhyNotChangeable(DirectoryOf(target.real_path))) {
    error = CannotWrite(path, *why);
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
      error = "cannot create directory " + QuotedPath(existing) + ": " + std::strerror(errno);
      return std::nullopt;
    }
    target.missing.insert(target.missing.begin(), existing);
    const std::string parent = DirectoryOf(existing);
    if (parent == existing) break;
    existing = parent;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = "cannot create directory " +
            QuotedPath(target.missing.empty() ? path : target.missing[0]) + ": " +
            std::strerror(target.missing.empty() ? EEXIST : ENOTDIR);
    return std::nullopt;
  }
  if (const auto why = WhyNotChangeable(existing)) {
    error = "cannot write into " + QuotedPath(existing) + ": " + *why;
    return std::nullopt;
  }
  target.real_path = RealPath(existing);
  if (target.real_path.empty()) {
    error = "cannot write into " + QuotedPath(path) +
            ": its full path cannot be found: " + std::strerror(errno);
    return std::nullopt;
  }
  for (const std::string& m : target.missing) {
    target.real_path += '/';
    target.real_path += BaseOf(m);
  }
  if (target.real_path.size() >= PATH_MAX) {
    error = "cannot write into " + QuotedPath(path) +
            ": its full path cannot be found: " + std::strerror(ENAMETOOLONG);
    return std::nullopt;
  }
  return target;
}

}  // namespace host
