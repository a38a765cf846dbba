#include "host/recordings/frame_pictures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "host/files/png_writer.h"

namespace host {

namespace {

void RemoveMadeDirectories(const std::vector<std::string>& made) {
  for (auto dir = made.rbegin(); dir != made.rend(); ++dir) ::rmdir(dir->c_str());
}

// A frame that replaces one of an earlier run keeps that one's permission bits.
mode_t ModeFor(const std::string& replaced) {
  struct stat st {};
  return ::stat(replaced.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777
                                                                   : NewFileMode();
}

// Into a file, where a write waits for nothing but the disk: 0, or why not.
int WriteWhole(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::unique_ptr<FramesDirectory> FramesDirectory::Create(const DirectoryTarget& target,
                                                         int still_scale, std::string& error) {
  std::vector<std::string> made;
  for (const std::string& dir : target.missing) {
    if (::mkdir(dir.c_str(), 0777) == 0) {
      made.push_back(dir);
    } else if (errno != EEXIST) {
      error = "cannot create directory " + dir + ": " + std::strerror(errno);
      RemoveMadeDirectories(made);
      return nullptr;
    }
  }
  std::string pattern = target.real_path + "/.frames-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot write into " + target.path + ": " + std::strerror(errno);
    RemoveMadeDirectories(made);
    return nullptr;
  }
  return std::unique_ptr<FramesDirectory>(
      new FramesDirectory(target.real_path, std::move(made), pattern, still_scale));
}

FramesDirectory::FramesDirectory(std::string dir, std::vector<std::string> made,
                                 std::string staging, int still_scale)
    : dir_(std::move(dir)),
      made_(std::move(made)),
      staging_(std::move(staging)),
      pool_(std::make_unique<FramePngPool>(
          FramePngPool::UsableProcessors(), still_scale,
          [this](const pc::FrameRecord& record, std::span<const std::uint8_t> png,
                 std::string& error) { return WriteFile(record, png, error); })) {}

FramesDirectory::~FramesDirectory() {
  pool_.reset();
  if (!staged_) {
    for (const std::string& name : written_) ::unlink((staging_ + "/" + name).c_str());
  }
  ::rmdir(staging_.c_str());
  if (!kept_) RemoveMadeDirectories(made_);
}

std::string FramesDirectory::FileName(std::uint64_t frame) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", frame);
  return name;
}

bool FramesDirectory::IsFrameName(const std::string& name) {
  constexpr std::string_view kPrefix = "frame-", kSuffix = ".png";
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return false;
  }
  const auto digits =
      std::string_view(name).substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void FramesDirectory::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  pool_->Encode(record, rgb);
}

bool FramesDirectory::WriteFile(const pc::FrameRecord& record, std::span<const std::uint8_t> png,
                                std::string& error) {
  const std::string name = FileName(record.number);
  const std::string shown = dir_ + "/" + name;
  if (!error.empty()) {
    error = "cannot write " + shown + ": " + error;
    return false;
  }
  const std::string path = staging_ + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ModeFor(shown));
  if (fd < 0) {
    error = "cannot write " + shown + ": " + std::strerror(errno);
    return false;
  }
  written_.push_back(name);
  int why = WriteWhole(fd, png);
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0) return true;
  error = "cannot write " + shown + ": " + std::strerror(why);
  return false;
}

bool FramesDirectory::Finish(std::string& error) {
  return pool_->Finish(error);
}

void FramesDirectory::Stage(Publication& publication) {
  for (const std::string& name : written_) {
    publication.Rename(staging_ + "/" + name, dir_ + "/" + name);
  }
  staged_ = true;
  std::vector<std::string> ours = written_;
  std::sort(ours.begin(), ours.end());
  DIR* listing = ::opendir(dir_.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (IsFrameName(name) && !std::binary_search(ours.begin(), ours.end(), name)) {
      publication.Remove(dir_ + "/" + name);
    }
  }
  ::closedir(listing);
}

Screenshots::Screenshots(std::vector<Wanted> wanted, int still_scale) : stills_(still_scale) {
  for (Wanted& w : wanted) shots_.push_back({w.frame, std::move(w.file)});
}

bool Screenshots::WantsPixels(std::uint64_t number) const {
  for (const Shot& shot : shots_) {
    if (shot.frame == number && !shot.taken) return true;
  }
  return false;
}

void Screenshots::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  for (Shot& shot : shots_) {
    if (shot.frame != record.number || shot.taken) continue;
    std::string error;
    if (!stills_.Write(shot.file->stream(), record, rgb, error)) {
      error = "cannot write " + shot.file->path() + ": " + error;
    } else {
      shot.file->Close(error);
    }
    if (error_.empty()) error_ = error;
    shot.taken = true;
  }
}

bool Screenshots::Finish(std::string& error) {
  for (Shot& shot : shots_) {
    if (!shot.taken && error_.empty()) {
      error_ = "the run ended before frame " + std::to_string(shot.frame) + ": " +
               shot.file->path() + " not written";
    }
  }
  error = error_;
  return error_.empty();
}

void Screenshots::Stage(Publication& publication) {
  for (Shot& shot : shots_) shot.file->Stage(publication);
}

}  // namespace host
