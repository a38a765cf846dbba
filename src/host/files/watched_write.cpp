#include "host/files/watched_write.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {

bool WriteWatched(int fd, std::span<const std::uint8_t> bytes, const std::function<bool()>& give_up,
                  std::size_t* written) {
  // A blocking descriptor reported writable still takes PIPE_BUF bytes without waiting; a
  // larger write could wait for the reader.
  const int flags = ::fcntl(fd, F_GETFL);
  const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  std::size_t done = 0;
  struct Count {
    std::size_t& done;
    std::size_t* out;
    ~Count() {
      if (out != nullptr) *out = done;
    }
  } count{done, written};
  while (done < bytes.size()) {
    if (give_up && give_up()) {
      errno = ECANCELED;
      return false;
    }
    pollfd watched{fd, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, kWatchedPollMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const std::size_t want =
        blocking ? std::min<std::size_t>(bytes.size() - done, PIPE_BUF) : bytes.size() - done;
    const ssize_t n = ::write(fd, bytes.data() + done, want);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace host
