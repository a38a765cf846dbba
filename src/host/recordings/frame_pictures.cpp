/*
 * Saves displayed frames as PNG files in two ways. FramesDirectory hands each frame to a thread
 * pool, whose callback writes the PNG into a hidden directory; Screenshots encodes just its chosen
 * frames, on the calling thread, into pending files. In both, Finish reports the first failure and
 * Stage hands the results to a Publication. Pool threads fill written_ without a lock of its own,
 * so Stage may read it only after Finish has joined them.
 */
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
#include "host/files/quoted_path.h"

namespace host {

namespace {

// A frame that replaces one of an earlier run keeps that one's permission bits.
mode_t ModeFor(const std::string& replaced) {
  struct stat st {};
  // The mask drops the file type and keeps the mode bits: 0100640 becomes 0640. A name that is
  // missing or no regular file gets the mode of a new file.
  return ::stat(replaced.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777
                                                                   : NewFileMode();
}

// Into a file, where a write waits for nothing but the disk: 0, or why not.
int WriteWhole(int fd, std::span<const std::uint8_t> bytes) {
  // One write may take only part of the bytes: if 4096 of 10000 go out, the span shrinks to the
  // last 5904 and the loop goes on.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so it is reported as EIO instead of being tried again without
    // end.
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string CannotWrite(const std::string& path, const std::string& why) {
  return "cannot write " + QuotedPath(path) + ": " + why;
}

}  // namespace

// Runs on a failed Create as well as at the end of a run. The hidden directory goes first, even
// after publication, since its parent cannot be removed while it is there; `kept` spares only the
// directories made on the way to DIR. Those go innermost first, and rmdir leaves any that is not
// empty.
FramesDirectory::Made::~Made() {
  if (dir && !staging_name.empty()) dir->RemoveDirectory(staging_name);
  if (kept) return;
  for (auto d = directories.rbegin(); d != directories.rend(); ++d) ::rmdir(d->c_str());
}

std::optional<std::string> FramesDirectory::WhyNotUsable(const DirectoryTarget& target) {
  // A directory still to be made can hold no frame names that stand in the way.
  if (!target.missing.empty()) return std::nullopt;
  DIR* listing = ::opendir(target.real_path.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> why;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!IsFrameName(name)) continue;
    // Every frame name in DIR is replaced or removed when the run is published.
    if (const auto refusal = WhyNotReplaceable(target.real_path, name)) {
      why = CannotWrite(target.path + "/" + name, *refusal);
      break;
    }
  }
  ::closedir(listing);
  return why;
}

std::unique_ptr<FramesDirectory> FramesDirectory::Create(const DirectoryTarget& target,
                                                         int still_scale, std::string& error) {
  auto made = std::make_unique<Made>();
  for (const std::string& dir : target.missing) {
    if (::mkdir(dir.c_str(), 0777) == 0) {
      // Only directories made here are noted for removal. One that appeared in the meantime
      // (EEXIST) is used but belongs to somebody else.
      made->directories.push_back(dir);
    } else if (errno != EEXIST) {
      error = "cannot create directory " + QuotedPath(dir) + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  made->dir = HeldDirectory::Open(target.real_path);
  // The steps depend on each other from left to right: the hidden directory's name is filled in
  // before it is opened. If that opening fails, the name is already in `made`, whose destructor
  // removes the directory.
  if (!made->dir || !made->dir->CreateHiddenDirectory("frames", made->staging_name) ||
      !(made->staging = HeldDirectory::Open(target.real_path + "/" + made->staging_name))) {
    error = "cannot write into " + QuotedPath(target.path) + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<FramesDirectory>(
      new FramesDirectory(target, std::move(made), still_scale));
}

// Members are set up in the order of their declaration, so staging_path_ can read dir_ and made_,
// while the parameter `made` is already empty. The pool comes last because its threads may call
// WriteFile on this object. If starting them throws, made_ is destroyed and undoes the
// directories.
FramesDirectory::FramesDirectory(const DirectoryTarget& target, std::unique_ptr<Made> made,
                                 int still_scale)
    : dir_(target.real_path),
      shown_dir_(target.path),
      made_(std::move(made)),
      staging_path_(dir_ + "/" + made_->staging_name),
      pool_(std::make_unique<FramePngPool>(
          FramePngPool::UsableProcessors(), still_scale,
          [this](const pc::FrameRecord& record, std::span<const std::uint8_t> png,
                 std::string& error) { return WriteFile(record, png, error); })) {}

FramesDirectory::~FramesDirectory() {
  // Ending the pool first joins its threads, so written_ no longer changes. Unless staged, the
  // files are then removed, which leaves the hidden directory empty for the destructor of made_.
  pool_.reset();
  if (!staged_) {
    for (const std::string& name : written_) made_->staging->Remove(name);
  }
}

std::string FramesDirectory::FileName(std::uint64_t frame) {
  char name[40];
  // Six digits are the least, not the most: 42 gives frame-000042.png and 1234567 gives
  // frame-1234567.png.
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", frame);
  return name;
}

bool FramesDirectory::IsFrameName(const std::string& name) {
  constexpr std::string_view kPrefix = "frame-", kSuffix = ".png";
  // Asks for at least one character between prefix and suffix, so frame-.png, at exactly 6 + 4
  // characters, is refused. The length check also keeps the substr below from wrapping around.
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return false;
  }
  const auto digits =
      std::string_view(name).substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void FramesDirectory::FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  // May block while the pool is full. A failure to encode or write shows up in Finish, not here.
  pool_->Encode(record, rgb);
}

bool FramesDirectory::WriteFile(const pc::FrameRecord& record, std::span<const std::uint8_t> png,
                                std::string& error) {
  const std::string name = FileName(record.number);
  const std::string shown = shown_dir_ + "/" + name;
  // The pool passes an encoding failure in through `error`; it gets the path put before it, and no
  // file is made.
  if (!error.empty()) {
    error = CannotWrite(shown, error);
    return false;
  }
  // By its path, so that a DIR moved away or removed fails the run at its next frame.
  const std::string path = staging_path_ + "/" + name;
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ModeFor(dir_ + "/" + name));
  if (fd < 0) {
    error = CannotWrite(shown, std::strerror(errno));
    return false;
  }
  // Noted before the bytes are written, so that a file cut short by a full disk is removed too.
  written_.push_back(name);
  int why = WriteWhole(fd, png);
  // Closing can bring up a write error that was held back, but the earlier error wins.
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0) return true;
  error = CannotWrite(shown, std::strerror(why));
  return false;
}

bool FramesDirectory::Finish(std::string& error) {
  return pool_->Finish(error);
}

void FramesDirectory::Stage(Publication& publication) {
  for (const std::string& name : written_) {
    publication.Rename({made_->staging, name}, dir_ + "/" + name);
  }
  // From here the destructor leaves the hidden files alone, since the publication has still to
  // move them.
  staged_ = true;
  std::vector<std::string> ours = written_;
  // The binary search needs text order, which is not frame order: frame-1000000.png sorts before
  // frame-999999.png.
  std::sort(ours.begin(), ours.end());
  DIR* listing = ::opendir(dir_.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    // If an earlier run left frames 0 to 499 and this one wrote 0 to 299, those from 300 to 499
    // are queued for removal.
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
    // The loop does not stop at a match, as several shots may ask for the same frame.
    if (shot.frame != record.number || shot.taken) continue;
    std::string error;
    // A write that failed says why in the file's own words (a full disk), else in the encoder's.
    std::string encoder_error;
    const bool encoded = stills_.Write(shot.file->stream(), record, rgb, encoder_error);
    // The file is closed even when encoding failed, and if both fail the message from Close is the
    // one kept.
    const bool closed = shot.file->Close(error);
    if (closed && !encoded) error = CannotWrite(shot.file->path(), encoder_error);
    if (error_.empty()) error_ = error;
    // Set after a failure too, so Finish does not call the frame one that was never reached.
    shot.taken = true;
  }
}

bool Screenshots::Finish(std::string& error) {
  for (Shot& shot : shots_) {
    // A failure already recorded comes before a frame not reached; of several such frames, the
    // first in the list is named.
    if (!shot.taken && error_.empty()) {
      error_ = "the run ended before frame " + std::to_string(shot.frame) + ": " +
               QuotedPath(shot.file->path()) + " not written";
    }
  }
  error = error_;
  return error_.empty();
}

void Screenshots::Stage(Publication& publication) {
  for (Shot& shot : shots_) shot.file->Stage(publication);
}

}  // namespace host
