#include "pc/vga/vga_dac.h"

namespace pc {

namespace {
// Six bits widen to eight by repeating the top bits, so 63 becomes 255.
std::uint32_t Widen(std::uint8_t v) {
  return static_cast<std::uint32_t>(v << 2 | v >> 4);
}
}  // namespace

Dac::Dac() {
  for (int i = 0; i < kEntries; ++i) Commit(i);
}

void Dac::SetWriteIndex(std::uint8_t index) {
  write_index_ = index;
  component_ = 0;
  reading_ = false;
}

void Dac::SetReadIndex(std::uint8_t index) {
  read_index_ = index;
  component_ = 0;
  reading_ = true;
}

// The entry changes only when its third component arrives, all three at once.
void Dac::WriteData(std::uint8_t value) {
  pending_[component_] = value & 0x3F;
  if (++component_ < 3) return;
  component_ = 0;
  entries_[write_index_] = pending_;
  Commit(write_index_);
  ++write_index_;
}

std::uint8_t Dac::ReadData() {
  const std::uint8_t v = entries_[read_index_][component_];
  if (++component_ == 3) {
    component_ = 0;
    ++read_index_;
  }
  return v;
}

void Dac::Commit(int entry) {
  const auto& e = entries_[entry];
  rgb_[entry] = Widen(e[0]) | Widen(e[1]) << 8 | Widen(e[2]) << 16;
}

}  // namespace pc
