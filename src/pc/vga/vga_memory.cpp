#include "pc/vga/vga_memory.h"

#include <array>
#include <bit>

namespace pc {

namespace {

// A 4-bit plane set becomes FFh in each selected plane's byte.
constexpr std::array<std::uint32_t, 16> kPlaneBytesOf = [] {
  std::array<std::uint32_t, 16> t{};
  for (int n = 0; n < 16; ++n) {
    for (int p = 0; p < 4; ++p) {
      if (n & (1 << p)) t[n] |= 0xFFu << (p * 8);
    }
  }
  return t;
}();

constexpr std::uint32_t kEveryPlane = 0x01010101;

std::uint8_t PlaneOf(std::uint32_t word, int plane) {
  return static_cast<std::uint8_t>(word >> (plane * 8));
}

}  // namespace

void VideoMemory::Configure(const SequencerRegisters& seq, const GraphicsRegisters& gc) {
  chain4_ = seq.chain4();
  odd_even_writes_ = seq.odd_even_writes();
  odd_even_reads_ = gc.odd_even_reads();
  map_mask_ = seq.map_mask();
  memory_map_ = gc.memory_map();
  read_map_ = gc.read_map();
  read_mode_ = gc.read_mode();
  write_mode_ = gc.write_mode();
  rotate_count_ = gc.rotate_count();
  logical_op_ = gc.logical_op();
  set_reset32_ = kPlaneBytesOf[gc.set_reset()];
  enable_set_reset32_ = kPlaneBytesOf[gc.enable_set_reset()];
  bit_mask_ = gc.bit_mask();
  bit_mask32_ = bit_mask_ * kEveryPlane;
  compare32_ = kPlaneBytesOf[gc.color_compare()];
  care32_ = kPlaneBytesOf[gc.color_dont_care()];

  // Maps 0 (128 KB) and 1 (64 KB) both put the first 64 KB of the window at A0000h.
  const bool window_at_a0000 = memory_map_ <= 1;
  fast_chained_write_ = chain4_ && window_at_a0000 && write_mode_ == 0 && map_mask_ == 0x0F &&
                        gc.enable_set_reset() == 0 && rotate_count_ == 0 && logical_op_ == 0 &&
                        gc.bit_mask() == 0xFF;
  fast_chained_read_ = chain4_ && window_at_a0000 && read_mode_ == 0;
  UpdateChainedStores();
}

bool VideoMemory::WindowAddress(std::uint32_t offset, std::uint32_t& address) const {
  switch (memory_map_) {
    case 0:  // A0000h-BFFFFh
      address = offset;
      return true;
    case 1:  // A0000h-AFFFFh
      address = offset;
      return offset < 0x10000;
    case 2:  // B0000h-B7FFFh
      address = offset - 0x10000;
      return offset >= 0x10000 && offset < 0x18000;
    default:  // B8000h-BFFFFh
      address = offset - 0x18000;
      return offset >= 0x18000;
  }
}

std::uint8_t VideoMemory::ReadSlow(std::uint32_t offset) {
  std::uint32_t a;
  if (!WindowAddress(offset, a)) return 0xFF;
  std::uint32_t plane_offset = a;
  int plane = read_map_;
  if (chain4_) {
    plane_offset = a & ~3u;
    plane = static_cast<int>(a & 3);
  } else if (odd_even_reads_) {
    plane_offset = a & ~1u;
    plane = (read_map_ & 2) | static_cast<int>(a & 1);
  }
  latches_ = words_[plane_offset & 0xFFFF];
  if (read_mode_ == 0) return PlaneOf(latches_, plane);
  // Color compare: a bit reads 1 where no plane that counts differs from its compare colour.
  const std::uint32_t differ = (latches_ ^ compare32_) & care32_;
  return static_cast<std::uint8_t>(~(differ | differ >> 8 | differ >> 16 | differ >> 24));
}

void VideoMemory::WriteSlow(std::uint32_t offset, std::uint8_t value) {
  std::uint32_t a;
  if (!WindowAddress(offset, a)) return;
  std::uint32_t plane_offset = a;
  std::uint8_t planes = map_mask_;
  if (chain4_) {
    plane_offset = a & ~3u;
    planes &= static_cast<std::uint8_t>(1u << (a & 3));
  } else if (odd_even_writes_) {
    plane_offset = a & ~1u;
    planes &= static_cast<std::uint8_t>(0x5u << (a & 1));
  }
  const std::uint32_t keep = ~kPlaneBytesOf[planes];
  marks_.Mark(plane_offset);
  std::uint32_t& word = words_[plane_offset & 0xFFFF];
  word = (word & keep) | (WriteData(value) & ~keep);
}

// The four plane bytes a write produces before the map mask picks the planes it reaches.
std::uint32_t VideoMemory::WriteData(std::uint8_t value) const {
  const std::uint32_t latches = latches_;
  const std::uint8_t rotated = std::rotr(value, rotate_count_);
  std::uint32_t data;
  std::uint32_t mask = bit_mask32_;
  switch (write_mode_) {
    case 0:
      data = (rotated * kEveryPlane & ~enable_set_reset32_) | (set_reset32_ & enable_set_reset32_);
      break;
    case 1:
      return latches;
    case 2:
      data = kPlaneBytesOf[value & 0x0F];
      break;
    default:
      data = set_reset32_;
      mask = static_cast<std::uint8_t>(rotated & bit_mask_) * kEveryPlane;
      break;
  }
  switch (logical_op_) {
    case 1:
      data &= latches;
      break;
    case 2:
      data |= latches;
      break;
    case 3:
      data ^= latches;
      break;
    default:
      break;
  }
  return (data & mask) | (latches & ~mask);
}

}  // namespace pc
