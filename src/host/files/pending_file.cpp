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

#include "host/files/quoted_path.h"
#include "host/files/watched_write.h"

namespace host {

namespace {

// Large enough that a trace or a log costs one write per megabyte, not one per line.
constexpr std::size_t kFileBufferBytes = 1 << 20;
// A stream's reader (a player, a pager) should not wait long for what is written.
constexpr std::size_t kStreamBufferBytes = 64 << 10;
constexpr auto kReaderPoll = std::chrono::milliseconds(10);

std::string CannotWrite(const std::string& path, int error_number) {
  return "cannot write " + QuotedPath(path) + ": " + std::strerror(error_number);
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

// Opens a stream for writing: a descriptor we were given is taken as it is (a copy of it, which
// shares its offset and its flags); anything else is opened by its path, and a named pipe
// without a reader is waited for in short polls, so the wait ends with the run.
int OpenStream(const OutputTarget& target, const StopSwitch* stop) {
  if (target.own_descriptor >= 0) return ::fcntl(target.own_descriptor, F_DUPFD_CLOEXEC, 0);
  for (;;) {
    const int fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENXIO) return -1;
    struct stat st {};
    if (::stat(target.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      return ConnectToSocket(target.path);
    }
    if (stop != nullptr && stop->abandoned()) {
      errno = EINTR;
      return -1;
    }
    std::this_thread::sleep_for(kReaderPoll);
  }
}

// A file made private gets the bits (and, where allowed, the owner) of the file it replaces.
void TakeOverRights(int fd, const OutputTarget& target) {
  if (target.owner && target.group) {
    if (::fchown(fd, *target.owner, *target.group) != 0) {
      // Not ours to give away; the file stays the writer's own.
    }
  }
  ::fchmod(fd, target.mode);
}

}  // namespace

// The FILE's own errors say only that something failed; the first error a write met is kept
// here, since later writes and the close say less (a full disk's ENOSPC becomes EIO).
struct PendingFile::Sink {
  int fd;
  const StopSwitch* stop;  // streams only: a write gives up once the run is abandoned
  int error_number = 0;

  void Failed(int why) {
    if (error_number == 0) error_number = why;
  }
  static ssize_t WriteFile(void* cookie, const char* data, std::size_t size) {
    auto* sink = static_cast<Sink*>(cookie);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(sink->fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        sink->Failed(n < 0 ? errno : EIO);
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
  }
  static ssize_t WriteStream(void* cookie, const char* data, std::size_t size) {
    auto* sink = static_cast<Sink*>(cookie);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data), size);
    std::size_t done = 0;
    const auto give_up = [sink] { return sink->stop != nullptr && sink->stop->abandoned(); };
    if (!WriteWatched(sink->fd, bytes, give_up, &done)) sink->Failed(errno);
    return static_cast<ssize_t>(done);
  }
  static int Seek(void* cookie, off64_t* offset, int whence) {
    auto* sink = static_cast<Sink*>(cookie);
    const off64_t at = ::lseek64(sink->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
  }
  static int Close(void* cookie) {
    auto* sink = static_cast<Sink*>(cookie);
    const int result = ::close(sink->fd);
    if (result != 0) sink->Failed(errno);
    return result;
  }
};

std::unique_ptr<PendingFile> PendingFile::Open(const OutputTarget& target, const StopSwitch* stop,
                                               std::string& error) {
  std::shared_ptr<const HeldDirectory> directory;
  std::string temporary_name;
  int fd = -1;
  if (target.kind == TargetKind::kStream) {
    fd = OpenStream(target, stop);
    if (fd < 0) {
      error = CannotWrite(target.path, errno);
      return nullptr;
    }
  } else {
    directory = HeldDirectory::Open(DirectoryOf(target.real_path));
    fd = directory ? directory->CreateHiddenFile(BaseOf(target.real_path), temporary_name) : -1;
    if (fd < 0) {
      error = CannotWrite(target.path, errno);
      return nullptr;
    }
    TakeOverRights(fd, target);
  }
  auto* sink = new Sink{fd, target.kind == TargetKind::kStream ? stop : nullptr};
  const cookie_io_functions_t functions =
      target.kind == TargetKind::kStream
          ? cookie_io_functions_t{nullptr, Sink::WriteStream, nullptr, Sink::Close}
          : cookie_io_functions_t{nullptr, Sink::WriteFile, Sink::Seek, Sink::Close};
  FILE* stream = ::fopencookie(sink, "w", functions);
  if (stream == nullptr) {
    error = CannotWrite(target.path, errno);
    ::close(fd);
    delete sink;
    if (directory) directory->Remove(temporary_name);
    return nullptr;
  }
  return std::unique_ptr<PendingFile>(
      new PendingFile(target, std::move(directory), std::move(temporary_name),
                      target.kind == TargetKind::kStream ? fd : -1, stream, sink));
}

std::unique_ptr<PendingFile> PendingFile::Create(const std::string& path, std::string& error) {
  const auto target = ResolveOutput("", path, error);
  return target ? Open(*target, nullptr, error) : nullptr;
}

PendingFile::PendingFile(OutputTarget target, std::shared_ptr<const HeldDirectory> directory,
                         std::string temporary_name, int stream_fd, FILE* stream, const Sink* sink)
    : target_(std::move(target)),
      directory_(std::move(directory)),
      temporary_name_(std::move(temporary_name)),
      stream_fd_(stream_fd),
      stream_(stream),
      sink_(sink) {
  if (directory_) temporary_path_ = DirectoryOf(target_.real_path) + "/" + temporary_name_;
  const std::size_t size = is_stream() ? kStreamBufferBytes : kFileBufferBytes;
  buffer_.reset(new char[size]);
  std::setvbuf(stream_, buffer_.get(), _IOFBF, size);
}

PendingFile::~PendingFile() {
  if (stream_ != nullptr) {
    // Abandoned: what is still buffered is not worth a wait on a stalled reader.
    __fpurge(stream_);
    std::fclose(stream_);
    delete sink_;
  }
  if (!staged_ && directory_) directory_->Remove(temporary_name_);
}

bool PendingFile::Close(std::string& error) {
  if (stream_ == nullptr) return true;
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  const int flush_error = errno;
  const int close_result = std::fclose(stream_);
  const int close_error = errno;
  const int first_error = sink_->error_number;
  delete sink_;
  sink_ = nullptr;
  stream_ = nullptr;
  buffer_.reset();
  stream_fd_ = -1;
  if (!flushed || close_result != 0 || first_error != 0) {
    int why = first_error != 0 ? first_error : !flushed ? flush_error : close_error;
    error = CannotWrite(target_.path, why != 0 ? why : EIO);
    return false;
  }
  return true;
}

void PendingFile::Stage(Publication& publication) {
  if (is_stream() || staged_) return;
  publication.Rename({directory_, temporary_name_}, target_.real_path);
  staged_ = true;
}

bool PendingFile::Commit(std::string& error) {
  if (!Close(error)) return false;
  Publication publication;
  Stage(publication);
  return publication.Publish(error);
}

}  // namespace host
