#include "host/files/pipe_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "host/core/stop_switch.h"

namespace {

// Whether the reader took everything is what Close says: a reader that reads to the end of its
// input has; one that goes away before the pipe is closed has not, even with every byte taken
// (an encoder that exits on its own has not seen the end of its input, whatever it read).
TEST(PipeWriter, CloseSaysWhetherTheReaderStayedToTheEnd) {
  constexpr std::size_t kChunk = 100'000, kChunks = 3;
  struct Case {
    std::string what;
    std::size_t reads;       // bytes the reader takes, then it closes its end
    bool waits_for_the_end;  // or it keeps reading until the pipe is closed
    bool read_all;
    std::uint64_t chunks_read;
  };
  const Case cases[] = {
      {"reads to the end", 0, true, true, kChunks},
      {"takes every byte, then goes", kChunk * kChunks, false, false, kChunks},
      {"takes a chunk and a half, then goes", kChunk * 3 / 2, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    host::StopSwitch stop;
    host::PipeWriter writer(fds[1], kChunk * kChunks, stop);
    std::thread reader([&] {
      std::vector<char> buffer(4096);
      for (std::size_t taken = 0; c.waits_for_the_end || taken < c.reads;) {
        const std::size_t wanted =
            c.waits_for_the_end ? buffer.size() : std::min(buffer.size(), c.reads - taken);
        const ssize_t n = ::read(fds[0], buffer.data(), wanted);
        if (n <= 0) break;
        taken += static_cast<std::size_t>(n);
      }
      ::close(fds[0]);
    });
    for (std::size_t i = 0; i < kChunks; ++i) writer.Write(std::vector<std::uint8_t>(kChunk, 7));
    if (!c.waits_for_the_end) reader.join();  // gone before the pipe is closed
    EXPECT_EQ(writer.Close(), c.read_all);
    if (reader.joinable()) reader.join();
    EXPECT_EQ(writer.chunks_read(), c.chunks_read);
  }
}

}  // namespace
