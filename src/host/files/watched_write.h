// Writing to a pipe, a terminal or a device whose reader may stall: the write waits for room in
// short polls, so that a run being abandoned is never held up by a reader that stopped reading.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace host {

// How long a wait for room lasts before the give-up condition is looked at again.
inline constexpr int kWatchedPollMs = 10;

// Writes all of `bytes` to `fd` (blocking or not). False with errno set when a write fails
// (EPIPE once the reader is gone) or when `give_up` says so (ECANCELED); `written`, if given,
// counts the bytes that went out either way.
bool WriteWatched(int fd, std::span<const std::uint8_t> bytes, const std::function<bool()>& give_up,
                  std::size_t* written = nullptr);

}  // namespace host
