// The DAC: 256 entries of three 6-bit components, loaded and read back one component at a time
// through 3C8h/3C7h/3C9h, and the PEL mask at 3C6h.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Everything the DAC holds, for an observer that follows it from outside.
struct DacState {
  std::array<std::array<std::uint8_t, 3>, 256> entries{};
  std::array<std::uint8_t, 3> pending{};  // components written towards the next entry
  std::uint8_t write_index = 0;
  std::uint8_t read_index = 0;
  int component = 0;  // shared by reads and writes: red, green, blue
  bool reading = false;
  std::uint8_t pel_mask = 0xFF;
  bool operator==(const DacState&) const = default;
};

class Dac {
 public:
  static constexpr int kEntries = 256;

  Dac();

  void SetWriteIndex(std::uint8_t index);
  void SetReadIndex(std::uint8_t index);
  void WriteData(std::uint8_t value);
  std::uint8_t ReadData();
  std::uint8_t write_index() const { return write_index_; }
  // 3C7h read, DAC State: 3 while reading, 0 while writing.
  std::uint8_t state() const { return reading_ ? 0x03 : 0x00; }

  std::uint8_t pel_mask() const { return pel_mask_; }
  void set_pel_mask(std::uint8_t mask) { pel_mask_ = mask; }

  // Entry i as the display shows it: 8-bit red | green << 8 | blue << 16.
  std::uint32_t rgb(int i) const { return rgb_[i]; }

  DacState snapshot() const {
    return {entries_, pending_, write_index_, read_index_, component_, reading_, pel_mask_};
  }

 private:
  void Commit(int entry);

  std::array<std::array<std::uint8_t, 3>, kEntries> entries_{};
  std::array<std::uint32_t, kEntries> rgb_{};
  std::array<std::uint8_t, 3> pending_{};
  std::uint8_t write_index_ = 0;
  std::uint8_t read_index_ = 0;
  int component_ = 0;  // red, green, blue
  bool reading_ = false;
  std::uint8_t pel_mask_ = 0xFF;
};

}  // namespace pc
