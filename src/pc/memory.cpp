/*
 * Handles the accesses that Memory's inline fast paths pass on, and the block operations. An
 * address outside conventional RAM is sorted into video window, ROM or open bus, and a wide access
 * that does not go to the card in one piece is halved until it reaches the byte routines. Copy and
 * Fill work on RAM directly where the range allows it and otherwise go through Write8, so that the
 * card sees its part.
 */
#include "pc/memory.h"

#include "pc/fault.h"

namespace pc {

std::uint16_t VideoWindow::Read16(std::uint32_t offset) {
  return static_cast<std::uint16_t>(Read8(offset) | (Read8(offset + 1) << 8));
}
void VideoWindow::Write16(std::uint32_t offset, std::uint16_t value) {
  Write8(offset, static_cast<std::uint8_t>(value));
  Write8(offset + 1, static_cast<std::uint8_t>(value >> 8));
}
std::uint32_t VideoWindow::Read32(std::uint32_t offset) {
  return Read16(offset) | (std::uint32_t{Read16(offset + 2)} << 16);
}
// Goes through Write16, so a card that overrides only the 16-bit form gets two word calls, not
// four byte calls.
void VideoWindow::Write32(std::uint32_t offset, std::uint32_t value) {
  Write16(offset, static_cast<std::uint16_t>(value));
  Write16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

Memory::Memory(std::uint32_t conventional_bytes)
    : conventional_bytes_(conventional_bytes), ram_(new std::uint8_t[kAddressSpaceBytes + 4]()) {
  // The RAM test comes before the video test on each access, so a larger size would hide the
  // card's window.
  if (conventional_bytes > kVideoWindowStart) {
    throw Fault("conventional memory ends at 640 KB");
  }
}

namespace {
bool InVideo(std::uint32_t a) {
  return a >= kVideoWindowStart && a < kVideoWindowEnd;
}
}  // namespace

// Outside conventional RAM each byte goes its own way: the card, the ROM, or nowhere. Wide
// accesses that lie wholly in the video window go to the card in one piece.
std::uint8_t Memory::ReadOutside8(std::uint32_t a) const {
  // Addresses past 1 MiB wrap: 100000h reads byte 0. That, and wide accesses that straddle the end
  // of RAM, is why RAM is tested again here.
  a &= kAddressSpaceBytes - 1;
  if (a < conventional_bytes_) return ram_[a];
  if (InVideo(a)) return video_ ? video_->Read8(a - kVideoWindowStart) : 0xFF;
  // The ROM's bytes live in the same array, put there by WriteRom. WriteOutside8 has no such
  // branch, so ordinary stores to the ROM vanish.
  if (a >= kRomStart) return ram_[a];
  return 0xFF;
}
std::uint16_t Memory::ReadOutside16(std::uint32_t a) const {
  if (InVideo(a) && InVideo(a + 1) && video_) return video_->Read16(a - kVideoWindowStart);
  return static_cast<std::uint16_t>(ReadOutside8(a) | (ReadOutside8(a + 1) << 8));
}
std::uint32_t Memory::ReadOutside32(std::uint32_t a) const {
  // The window is one unbroken range, so testing both ends is enough. A read at BFFFEh fails the
  // test and splits: its low word still goes to the card whole, its high word falls outside.
  if (InVideo(a) && InVideo(a + 3) && video_) return video_->Read32(a - kVideoWindowStart);
  return ReadOutside16(a) | (std::uint32_t{ReadOutside16(a + 2)} << 16);
}
void Memory::WriteOutside8(std::uint32_t a, std::uint8_t v) {
  a &= kAddressSpaceBytes - 1;
  if (a < conventional_bytes_) {
    ram_[a] = v;
  } else if (InVideo(a) && video_) {
    video_->Write8(a - kVideoWindowStart, v);
  }
}
void Memory::WriteOutside16(std::uint32_t a, std::uint16_t v) {
  if (InVideo(a) && InVideo(a + 1) && video_) return video_->Write16(a - kVideoWindowStart, v);
  WriteOutside8(a, static_cast<std::uint8_t>(v));
  WriteOutside8(a + 1, static_cast<std::uint8_t>(v >> 8));
}
void Memory::WriteOutside32(std::uint32_t a, std::uint32_t v) {
  if (InVideo(a) && InVideo(a + 3) && video_) return video_->Write32(a - kVideoWindowStart, v);
  WriteOutside16(a, static_cast<std::uint16_t>(v));
  WriteOutside16(a + 2, static_cast<std::uint16_t>(v >> 16));
}

void Memory::Copy(FarPtr to, FarPtr from, std::uint32_t bytes) {
  std::uint32_t dst = to.linear();
  std::uint32_t src = from.linear();
  // The direct copy needs both ranges in RAM and no overlap. Overlapping ranges must take the
  // ascending loop, where a copy from 1000h to 1001h repeats the first byte through the whole
  // target, as REP MOVSB does.
  if (dst + bytes <= conventional_bytes_ && src + bytes <= conventional_bytes_ &&
      (dst + bytes <= src || src + bytes <= dst)) {
    std::memcpy(&ram_[dst], &ram_[src], bytes);
    return;
  }
  for (std::uint32_t i = 0; i < bytes; ++i) Write8(dst + i, Read8(src + i));
}

void Memory::Fill(FarPtr to, std::uint8_t value, std::uint32_t bytes) {
  const std::uint32_t dst = to.linear();
  if (dst + bytes <= conventional_bytes_) {
    std::memset(&ram_[dst], value, bytes);
    return;
  }
  // A range that runs past RAM is stored byte by byte from its start, so each byte finds its own
  // way to RAM, card or nowhere.
  for (std::uint32_t i = 0; i < bytes; ++i) Write8(dst + i, value);
}

void Memory::WriteBytes(std::uint32_t linear, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    Write8(linear + static_cast<std::uint32_t>(i), bytes[i]);
}

void Memory::ReadBytes(std::uint32_t linear, std::span<std::uint8_t> bytes) const {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = Read8(linear + static_cast<std::uint32_t>(i));
}

std::span<std::uint8_t> Memory::Ram(std::uint32_t linear, std::uint32_t bytes) {
  // A range may end exactly at the top of RAM: with 640 KB, 16 bytes at 9FFF0h pass and 17 throw.
  if (linear + bytes > conventional_bytes_) throw Fault("outside conventional memory");
  return {&ram_[linear], bytes};
}
std::span<const std::uint8_t> Memory::Ram(std::uint32_t linear, std::uint32_t bytes) const {
  if (linear + bytes > conventional_bytes_) throw Fault("outside conventional memory");
  return {&ram_[linear], bytes};
}

}  // namespace pc
