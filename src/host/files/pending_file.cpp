#include "host/files/pending_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "host/files/watched_write.h"

namespace host {

namespace {

// Large enough that a trace or a log costs one write per megabyte, not one per line.
constexpr std::size_t kFileBufferBytes = 1 << 20;
// A stream's reader (a player, a pager) should not wait long for what is written.
constexpr std::size_t kStreamBufferBytes = 64 << 10;
constexpr auto kReaderPoll = std::chrono::milliseconds(10);

std::string CannotWrite(const std::string& path, int error_number) {
  return "cannot write " + path + ": " + std::strerror(error_number);
}

// What a stream's FILE writes through.
struct StreamCookie {
  int fd;
  const StopSwitch* stop;
  int error_number = 0;
};

ssize_t WriteStream(void* cookie, const char* data, std::size_t size) {
  auto* c = static_cast<StreamCookie*>(cookie);
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data), size);
  if (!WriteWatched(c->fd, bytes, [c] { return c->stop != nullptr && c->stop->abandoned(); })) {
    if (c->error_number == 0) c->error_number = errno;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

int CloseStream(void* cookie) {
  auto* c = static_cast<StreamCookie*>(cookie);
  const int result = ::close(c->fd);
  delete c;
  return result;
}

// The process's own standard output or error, when `target` names one of them.
int OwnDescriptorFor(const OutputTarget& target) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (IdentityOfDescriptor(fd) == target.identity) return fd;
  }
  return -1;
}

int ConnectToSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// Opens a stream for writing. A named pipe without a reader is waited for in short polls, so
// the wait ends with the run.
int OpenStream(const OutputTarget& target, const StopSwitch* stop) {
  for (;;) {
    const int fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENXIO) return -1;
    struct stat st {};
    if (::stat(target.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      // A socket is connected to, unless it is one this process already writes to (its own
      // standard output under /dev/stdout), which is shared.
      const int own = OwnDescriptorFor(target);
      if (own >= 0) return ::fcntl(own, F_DUPFD_CLOEXEC, 0);
      return ConnectToSocket(target.path);
    }
    if (stop != nullptr && stop->abandoned()) {
      errno = EINTR;
      return -1;
    }
    std::this_thread::sleep_for(kReaderPoll);
  }
}

// A file made private by mkstemp gets the bits (and, where allowed, the owner) of the file it
// replaces.
void TakeOverRights(int fd, const OutputTarget& target) {
  if (target.owner && target.group) {
    if (::fchown(fd, *target.owner, *target.group) != 0) {
      // Not ours to give away; the file stays the writer's own.
    }
  }
  ::fchmod(fd, target.mode);
}

}  // namespace

std::unique_ptr<PendingFile> PendingFile::Open(const OutputTarget& target, const StopSwitch* stop,
                                               std::string& error) {
  if (target.kind == TargetKind::kStream) {
    const int fd = OpenStream(target, stop);
    if (fd < 0) {
      error = CannotWrite(target.path, errno);
      return nullptr;
    }
    auto* cookie = new StreamCookie{fd, stop};
    FILE* stream = ::fopencookie(cookie, "w", {nullptr, WriteStream, nullptr, CloseStream});
    if (stream == nullptr) {
      error = CannotWrite(target.path, errno);
      delete cookie;
      ::close(fd);
      return nullptr;
    }
    return std::unique_ptr<PendingFile>(
        new PendingFile(target, {}, fd, stream, &cookie->error_number));
  }
  std::string pattern = DirectoryOf(target.real_path) + "/." + BaseOf(target.real_path) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = CannotWrite(target.path, errno);
    return nullptr;
  }
  TakeOverRights(fd, target);
  FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    error = CannotWrite(target.path, errno);
    ::close(fd);
    ::unlink(name.data());
    return nullptr;
  }
  return std::unique_ptr<PendingFile>(new PendingFile(target, name.data(), -1, stream, nullptr));
}

std::unique_ptr<PendingFile> PendingFile::Create(const std::string& path, std::string& error) {
  const auto target = ResolveOutput("", path, error);
  return target ? Open(*target, nullptr, error) : nullptr;
}

PendingFile::PendingFile(OutputTarget target, std::string temporary_path, int stream_fd,
                         FILE* stream, const int* stream_error)
    : target_(std::move(target)),
      temporary_path_(std::move(temporary_path)),
      stream_fd_(stream_fd),
      stream_(stream),
      stream_error_(stream_error) {
  const std::size_t size = is_stream() ? kStreamBufferBytes : kFileBufferBytes;
  buffer_.reset(new char[size]);
  std::setvbuf(stream_, buffer_.get(), _IOFBF, size);
}

PendingFile::~PendingFile() {
  if (stream_ != nullptr) {
    // Abandoned: what is still buffered is not worth a wait on a stalled reader.
    __fpurge(stream_);
    std::fclose(stream_);
  }
  if (!staged_ && !temporary_path_.empty()) ::unlink(temporary_path_.c_str());
}

bool PendingFile::Close(std::string& error) {
  if (stream_ == nullptr) return true;
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  int flush_error = errno;
  if (stream_error_ != nullptr && *stream_error_ != 0) flush_error = *stream_error_;
  const int close_result = std::fclose(stream_);
  const int close_error = errno;
  stream_ = nullptr;
  buffer_.reset();
  stream_fd_ = -1;
  stream_error_ = nullptr;
  if (!flushed || close_result != 0) {
    const int why = !flushed ? flush_error : close_error;
    error = CannotWrite(target_.path, why != 0 ? why : EIO);
    return false;
  }
  return true;
}

void PendingFile::Stage(Publication& publication) {
  if (is_stream() || staged_) return;
  publication.Rename(temporary_path_, target_.real_path);
  staged_ = true;
}

bool PendingFile::Commit(std::string& error) {
  if (!Close(error)) return false;
  Publication publication;
  Stage(publication);
  return publication.Publish(error);
}

bool MakeDirectories(const std::string& dir, std::string& error) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = "cannot create directory " + dir + ": " + std::strerror(ENOTDIR);
    return false;
  }
  const std::string parent = DirectoryOf(dir);
  if (parent != dir && !MakeDirectories(parent, error)) return false;
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
