#include "host/pending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace host {

namespace {

// Large enough that a trace or a log costs one write per megabyte, not one per line.
constexpr std::size_t kStreamBufferBytes = 1 << 20;

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CannotWrite(const std::string& path, int error_number) {
  return "cannot write " + path + ": " + std::strerror(error_number);
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

std::unique_ptr<PendingFile> PendingFile::Create(const std::string& path, std::string& error) {
  struct stat st {};
  if (path.empty() || path.back() == '/' ||
      (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    error = CannotWrite(path, EISDIR);
    return nullptr;
  }
  std::string pattern = DirectoryOf(path) + "/." + BaseOf(path) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = CannotWrite(path, errno);
    return nullptr;
  }
  // mkstemp makes the file private; the finished file gets the usual rights.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    error = CannotWrite(path, errno);
    ::close(fd);
    ::unlink(name.data());
    return nullptr;
  }
  return std::unique_ptr<PendingFile>(new PendingFile(path, name.data(), stream));
}

PendingFile::PendingFile(std::string path, std::string temporary_path, FILE* stream)
    : path_(std::move(path)),
      temporary_path_(std::move(temporary_path)),
      stream_(stream),
      buffer_(new char[kStreamBufferBytes]) {
  std::setvbuf(stream_, buffer_.get(), _IOFBF, kStreamBufferBytes);
}

PendingFile::~PendingFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_) ::unlink(temporary_path_.c_str());
}

bool PendingFile::Commit(std::string& error) {
  const bool written = std::ferror(stream_) == 0;
  const int close_result = std::fclose(stream_);
  stream_ = nullptr;
  if (!written || close_result != 0) {
    error = CannotWrite(path_, errno != 0 ? errno : EIO);
    return false;
  }
  if (::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
    error = CannotWrite(path_, errno);
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace host
