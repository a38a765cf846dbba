#include "host/recordings/frame_png_pool.h"

#include <sched.h>

#include <algorithm>
#include <new>

#include "host/recordings/still_maker.h"

namespace host {

FramePngPool::FramePngPool(int threads, int still_scale, WriteFile write)
    : still_scale_(still_scale),
      write_(std::move(write)),
      most_held_(2 * static_cast<std::size_t>(std::max(threads, 1))) {
  try {
    for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { Work(); });
  } catch (...) {
    // The system had no thread (or no memory) to give: those started are ended before the
    // failure goes on to whoever set the pool up.
    Stop();
    for (std::thread& t : threads_) t.join();
    throw;
  }
}

FramePngPool::~FramePngPool() {
  Stop();
  for (std::thread& t : threads_) t.join();
}

int FramePngPool::UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

void FramePngPool::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  work_.notify_all();
  room_.notify_all();
}

void FramePngPool::Encode(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) {
  std::unique_ptr<Job> job;
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return stopped_ || held_ < most_held_; });
    if (stopped_) return;
    if (spare_.empty()) {
      job = std::make_unique<Job>();
    } else {
      job = std::move(spare_.back());
      spare_.pop_back();
    }
    job->sequence = next_sequence_++;
    ++held_;
  }
  job->record = record;
  job->rgb.assign(rgb.begin(), rgb.end());
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(job));
  // A wake is a system call on the machine's thread (a quarter of its time, with one a frame):
  // an idle pool thread is woken for a few frames at a time, and a busy one takes the next frame
  // without one. At the limit the machine is about to wait for the pool, so one is woken anyway.
  if (waiting_.size() >= kFramesPerWake || held_ >= most_held_) work_.notify_one();
}

void FramePngPool::Work() {
  try {
    EncodeWaitingFrames();
  } catch (const std::bad_alloc&) {
    std::lock_guard lock(mutex_);
    if (!stopped_) error_ = "out of memory while encoding the frames";
    stopped_ = true;
    work_.notify_all();
    room_.notify_all();
  }
}

void FramePngPool::EncodeWaitingFrames() {
  StillMaker stills(still_scale_);
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopped_ || closing_ || !waiting_.empty(); });
    if (stopped_ || waiting_.empty()) return;
    std::unique_ptr<Job> job = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    job->png.clear();
    job->error.clear();
    if (!stills.Encode(job->record, job->rgb, job->png, job->error) && job->error.empty()) {
      job->error = "the encoder failed";
    }
    lock.lock();
    const std::uint64_t sequence = job->sequence;
    encoded_.emplace(sequence, std::move(job));
    WriteInOrder(lock);
  }
}

// Whoever holds the turn to write keeps it while the next frame is there; a frame finished
// meanwhile by another thread is taken up in that same loop, since the check for it is made
// under the lock that its thread put it in under.
void FramePngPool::WriteInOrder(std::unique_lock<std::mutex>& lock) {
  if (writing_) return;
  writing_ = true;
  for (auto next = encoded_.find(next_to_write_); !stopped_ && next != encoded_.end();
       next = encoded_.find(next_to_write_)) {
    std::unique_ptr<Job> job = std::move(next->second);
    encoded_.erase(next);
    lock.unlock();
    std::string error = job->error;
    const bool written = write_(job->record, job->png, error);
    lock.lock();
    if (!written && !stopped_) {
      error_ = error;
      stopped_ = true;
      work_.notify_all();
    }
    ++next_to_write_;
    --held_;
    spare_.push_back(std::move(job));
    room_.notify_all();
  }
  writing_ = false;
}

bool FramePngPool::Finish(std::string& error) {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    work_.notify_all();
  }
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  error = error_;
  return error_.empty();
}

}  // namespace host
