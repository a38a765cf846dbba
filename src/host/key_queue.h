// Keys typed in the window, on their way to the machine's thread, which alone may touch the BIOS.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "host/core/pc_keys.h"

namespace host {

class KeyQueue {
 public:
  void Push(PcKey key) {
    std::lock_guard lock(mutex_);
    keys_.push_back(key);
  }
  std::vector<PcKey> TakeAll() {
    std::lock_guard lock(mutex_);
    return std::exchange(keys_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<PcKey> keys_;
};

}  // namespace host
