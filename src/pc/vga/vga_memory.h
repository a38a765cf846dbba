// The card's 256 KB: four 64 KB planes behind the A0000h window, the four latches, and the
// sequencer's and graphics controller's routing of each host access (chain-4, odd/even, map mask,
// read modes 0-1, write modes 0-3).
//
// The planes are interleaved, one 32-bit word per plane offset with byte p holding plane p, so
// that a latch load is one load, a four-plane store is one store, and in chain-4 mode (where window
// address A is plane A AND 3 at offset A AND NOT 3) window byte A lives at byte index
// ((A AND NOT 3) << 2) OR (A AND 3): an aligned chained dword is exactly one word of the array.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/memory.h"
#include "pc/vga/store_marks.h"
#include "pc/vga/vga_registers.h"

namespace pc {

class VideoMemory {
 public:
  static constexpr std::uint32_t kPlaneBytes = 65536;
  static constexpr std::uint32_t kChainedWindowBytes = 0x10000;

  VideoMemory() : words_(kPlaneBytes) {}

  // Takes the routing from the registers; called whenever one of them changes.
  void Configure(const SequencerRegisters& seq, const GraphicsRegisters& gc);

  // Lets the address space store chained bytes itself while that is all a store does.
  void OfferChainedStores(Memory::ChainedVideoStores* stores) {
    stores_ = stores;
    UpdateChainedStores();
  }

  std::uint8_t Read8(std::uint32_t offset) {
    if (fast_chained_read_ && offset < kChainedWindowBytes) {
      latches_ = words_[offset & ~3u];
      return static_cast<std::uint8_t>(latches_ >> ((offset & 3) * 8));
    }
    return ReadSlow(offset);
  }
  std::uint16_t Read16(std::uint32_t offset) {
    if (fast_chained_read_ && offset < kChainedWindowBytes && (offset & 1) == 0) {
      latches_ = words_[offset & ~3u];
      return static_cast<std::uint16_t>(latches_ >> ((offset & 2) * 8));
    }
    return static_cast<std::uint16_t>(Read8(offset) | Read8(offset + 1) << 8);
  }
  std::uint32_t Read32(std::uint32_t offset) {
    if (fast_chained_read_ && offset < kChainedWindowBytes && (offset & 3) == 0) {
      latches_ = words_[offset];
      return latches_;
    }
    return Read16(offset) | std::uint32_t{Read16(offset + 2)} << 16;
  }

  // In plain mode-13h set-up a chained store is a store into the array and its mark, nothing
  // more.
  void Write8(std::uint32_t offset, std::uint8_t value) {
    if (fast_chained_write_ && offset < kChainedWindowBytes) {
      marks_.Mark(offset);
      Bytes()[ChainedByteIndex(offset)] = value;
      return;
    }
    WriteSlow(offset, value);
  }
  void Write16(std::uint32_t offset, std::uint16_t value) {
    if (fast_chained_write_ && offset < kChainedWindowBytes && (offset & 1) == 0) {
      marks_.Mark(offset);
      std::memcpy(Bytes() + ChainedByteIndex(offset), &value, sizeof value);
      return;
    }
    Write8(offset, static_cast<std::uint8_t>(value));
    Write8(offset + 1, static_cast<std::uint8_t>(value >> 8));
  }
  void Write32(std::uint32_t offset, std::uint32_t value) {
    if (fast_chained_write_ && offset < kChainedWindowBytes && (offset & 3) == 0) {
      marks_.Mark(offset);
      words_[offset] = value;
      return;
    }
    Write16(offset, static_cast<std::uint16_t>(value));
    Write16(offset + 2, static_cast<std::uint16_t>(value >> 16));
  }

  // Fills every plane offset with the same four plane bytes (the BIOS clearing memory).
  void Fill(std::uint32_t plane_bytes) {
    std::fill(words_.begin(), words_.end(), plane_bytes);
    marks_.MarkAll();
  }

  // The four plane bytes at a plane offset, as the display fetches them.
  const std::uint32_t* words() const { return words_.data(); }
  std::uint8_t PlaneByte(int plane, std::uint32_t plane_offset) const {
    return static_cast<std::uint8_t>(words_[plane_offset & 0xFFFF] >> (plane * 8));
  }
  std::uint32_t latches() const { return latches_; }
  // Where the stores landed, for the display.
  StoreMarks& marks() { return marks_; }

 private:
  static std::uint32_t ChainedByteIndex(std::uint32_t a) { return ((a & ~3u) << 2) | (a & 3); }
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(words_.data()); }

  // The address inside the selected memory map, or false where the map leaves the offset out.
  bool WindowAddress(std::uint32_t offset, std::uint32_t& address) const;

  void UpdateChainedStores() {
    if (stores_ == nullptr) return;
    stores_->planes = fast_chained_write_ ? Bytes() : nullptr;
    stores_->marks = marks_.marks();
  }

  std::uint8_t ReadSlow(std::uint32_t offset);
  void WriteSlow(std::uint32_t offset, std::uint8_t value);
  std::uint32_t WriteData(std::uint8_t value) const;

  std::vector<std::uint32_t> words_;
  Memory::ChainedVideoStores* stores_ = nullptr;
  std::uint32_t latches_ = 0;
  StoreMarks marks_;

  // Routing and write set-up, derived from the registers by Configure.
  bool fast_chained_write_ = false;
  bool fast_chained_read_ = false;
  bool chain4_ = false;
  bool odd_even_writes_ = false;
  bool odd_even_reads_ = false;
  std::uint8_t map_mask_ = 0;
  int memory_map_ = 0;
  int read_map_ = 0;
  int read_mode_ = 0;
  int write_mode_ = 0;
  int rotate_count_ = 0;
  int logical_op_ = 0;
  std::uint32_t set_reset32_ = 0;         // FFh in each plane byte whose set/reset bit is 1
  std::uint32_t enable_set_reset32_ = 0;  // likewise for enable set/reset
  std::uint8_t bit_mask_ = 0;
  std::uint32_t bit_mask32_ = 0;  // the bit mask in every plane byte
  std::uint32_t compare32_ = 0;   // color compare, expanded like set/reset
  std::uint32_t care32_ = 0;      // color don't care, expanded
};

}  // namespace pc
