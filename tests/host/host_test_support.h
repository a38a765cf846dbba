// Helpers for the host's tests: scratch directories, runs of the built program, PNG decoding.
#pragma once

#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace host_test {

using namespace std::chrono_literals;

// Tests wait for a state, never for a time: a deadline only keeps a hang from lasting for ever,
// and is long enough for a machine that is busy with other work.
inline constexpr std::chrono::milliseconds kHangGuard = 120s;

// Waits until `condition` holds, up to `limit`; whether it came to hold. It looks again soon at
// first, then less often, so that a look that costs (a screen capture, a tool run) leaves the
// machine to the run it waits for.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = kHangGuard) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (auto pause = 1ms; !condition(); pause = std::min(2 * pause, 32ms)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "latchwork-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where in the kernel thread `tid` (of any process) sleeps ("pipe_write", "futex_wait_queue"),
// or "0" while it runs.
inline std::string WaitChannel(long tid) {
  return ReadFile("/proc/" + std::to_string(tid) + "/wchan");
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct BinaryRun {
  int exit_code = -1;
  std::string standard_output;
  std::string standard_error;
};

// Runs the built latchwork through the shell: `environment` is put before the command
// (e.g. "PATH=/nonexistent" or "env -u DISPLAY").
inline BinaryRun RunLatchwork(const std::string& arguments, const std::string& environment = "") {
  TempDir streams;
  const std::string command = environment + " '" LATCHWORK_BINARY "' " + arguments + " >'" +
                              (streams / "out") + "' 2>'" + (streams / "err") + "' </dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(streams / "out"),
          ReadFile(streams / "err")};
}

struct DecodedPng {
  int width = 0;
  int height = 0;
  int color_type = -1;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, palettes applied
  png_uint_32 x_pixels_per_unit = 0;
  png_uint_32 y_pixels_per_unit = 0;
};

// Decodes through libpng's own reader, independent of how the file was written.
inline DecodedPng DecodePng(const std::string& path) {
  DecodedPng result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) result.rgb.clear();

  FILE* f = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    result.color_type = png_get_color_type(png, info);
    int unit = 0;
    png_get_pHYs(png, info, &result.x_pixels_per_unit, &result.y_pixels_per_unit, &unit);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return result;
}

// A 16-bit stereo WAV file's rate and samples, read by its chunks.
struct Wav {
  std::uint32_t rate_hz = 0;
  std::vector<std::int16_t> samples;  // left and right in turn
};

inline Wav ParseWav(const std::string& file) {
  Wav wav;
  const auto u32 = [&file](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  for (std::size_t at = 12; at + 8 <= file.size(); at += 8 + u32(at + 4)) {
    const std::string id = file.substr(at, 4);
    if (id == "fmt ") wav.rate_hz = u32(at + 12);
    if (id == "data") {
      wav.samples.resize(std::min<std::size_t>(u32(at + 4), file.size() - at - 8) / 2);
      std::memcpy(wav.samples.data(), file.data() + at + 8, wav.samples.size() * 2);
    }
  }
  return wav;
}

}  // namespace host_test
