// The 1 MiB real-mode address space. Conventional memory is plain RAM up to its configured size;
// A0000h..BFFFFh is the VGA's window; F0000h and above is the BIOS ROM. Everything else is the open
// bus: reads give FFh and writes vanish.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace pc {

inline constexpr std::uint32_t kAddressSpaceBytes = 1u << 20;
inline constexpr std::uint32_t kVideoWindowStart = 0xA0000;
inline constexpr std::uint32_t kVideoWindowEnd = 0xC0000;  // one past the end
inline constexpr std::uint32_t kRomStart = 0xF0000;

// A segment:offset pair. The linear address wraps at 1 MiB, as on a real-mode 8086.
struct FarPtr {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  constexpr std::uint32_t linear() const {
    return ((std::uint32_t{segment} << 4) + offset) & (kAddressSpaceBytes - 1);
  }
  constexpr FarPtr operator+(std::uint16_t bytes) const {
    return {segment, static_cast<std::uint16_t>(offset + bytes)};
  }
  constexpr bool operator==(const FarPtr&) const = default;
  // The paragraph-normalised form: offset 0..15.
  static constexpr FarPtr FromLinear(std::uint32_t linear) {
    return {static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 15)};
  }
};

// What sits behind the video window; the VGA card implements it. Offsets count from A0000h.
class VideoWindow {
 public:
  virtual ~VideoWindow() = default;
  virtual std::uint8_t Read8(std::uint32_t offset) = 0;
  virtual void Write8(std::uint32_t offset, std::uint8_t value) = 0;
  // Wider accesses arrive as one call so that the card can take them whole; the defaults split
  // them into bytes, lowest address first, as the bus does for an 8-bit card.
  virtual std::uint16_t Read16(std::uint32_t offset);
  virtual void Write16(std::uint32_t offset, std::uint16_t value);
  virtual std::uint32_t Read32(std::uint32_t offset);
  virtual void Write32(std::uint32_t offset, std::uint32_t value);
};

class Memory {
 public:
  // A shortcut the card offers while a chained store into the first 64 KB of the window is
  // nothing but a store into its planes (mode 13h as the BIOS leaves it): the scenes' pixel
  // stores then cost what a store costs, with no call into the card.
  struct ChainedVideoStores {
    // A store at window byte A marks byte A >> kMarkShift of `marks`: its stretch of plane
    // offsets, for the card's display.
    static constexpr int kMarkShift = 6;
    std::uint8_t* planes = nullptr;  // the card's interleaved plane bytes; null while it is off
    std::uint8_t* marks = nullptr;
  };

  explicit Memory(std::uint32_t conventional_bytes);

  std::uint32_t conventional_bytes() const { return conventional_bytes_; }
  void AttachVideo(VideoWindow* video) { video_ = video; }
  ChainedVideoStores& chained_video_stores() { return chained_; }

  std::uint8_t Read8(std::uint32_t a) const {
    if (a < conventional_bytes_) return ram_[a];
    return ReadOutside8(a);
  }
  std::uint16_t Read16(std::uint32_t a) const {
    if (a + 1 < conventional_bytes_) return Load<std::uint16_t>(a);
    return ReadOutside16(a);
  }
  std::uint32_t Read32(std::uint32_t a) const {
    if (a + 3 < conventional_bytes_) return Load<std::uint32_t>(a);
    return ReadOutside32(a);
  }
  void Write8(std::uint32_t a, std::uint8_t v) {
    if (a < conventional_bytes_) {
      ram_[a] = v;
      return;
    }
    if (StoreChained(a, v)) return;
    WriteOutside8(a, v);
  }
  void Write16(std::uint32_t a, std::uint16_t v) {
    if (a + 1 < conventional_bytes_) return Store(a, v);
    if (StoreChained(a, v)) return;
    WriteOutside16(a, v);
  }
  void Write32(std::uint32_t a, std::uint32_t v) {
    if (a + 3 < conventional_bytes_) return Store(a, v);
    if (StoreChained(a, v)) return;
    WriteOutside32(a, v);
  }

  std::uint8_t Read8(FarPtr p) const { return Read8(p.linear()); }
  std::uint16_t Read16(FarPtr p) const { return Read16(p.linear()); }
  std::uint32_t Read32(FarPtr p) const { return Read32(p.linear()); }
  void Write8(FarPtr p, std::uint8_t v) { Write8(p.linear(), v); }
  void Write16(FarPtr p, std::uint16_t v) { Write16(p.linear(), v); }
  void Write32(FarPtr p, std::uint32_t v) { Write32(p.linear(), v); }

  // Block moves, byte by byte in ascending order, through whatever lies at either end.
  void Copy(FarPtr to, FarPtr from, std::uint32_t bytes);
  void Fill(FarPtr to, std::uint8_t value, std::uint32_t bytes);
  void WriteBytes(std::uint32_t linear, std::span<const std::uint8_t> bytes);
  void ReadBytes(std::uint32_t linear, std::span<std::uint8_t> bytes) const;

  // Direct view of conventional RAM for the machine's own services (the loader, DOS); the range
  // must lie inside conventional memory.
  std::span<std::uint8_t> Ram(std::uint32_t linear, std::uint32_t bytes);
  std::span<const std::uint8_t> Ram(std::uint32_t linear, std::uint32_t bytes) const;

  // The ROM area, written only by the machine when it builds its BIOS.
  void WriteRom(std::uint32_t linear, std::uint8_t value) { ram_[linear] = value; }

 private:
  template <typename T>
  T Load(std::uint32_t a) const {
    T v;
    std::memcpy(&v, &ram_[a], sizeof v);
    return v;
  }
  template <typename T>
  void Store(std::uint32_t a, T v) {
    std::memcpy(&ram_[a], &v, sizeof v);
  }

  // Chained window byte A lies in plane A AND 3 at offset A AND NOT 3; the card keeps the planes
  // interleaved, so that is byte ((A AND NOT 3) << 2) OR (A AND 3), and a store of 2 or 4 bytes
  // that stays inside one plane offset's word is one store there. One of 2 bytes that straddles
  // two words (at an address 3 past a multiple of 4) is two.
  template <typename T>
  bool StoreChained(std::uint32_t a, T v) {
    const std::uint32_t w = a - kVideoWindowStart;
    if (w > 0x10000 - sizeof(T) || chained_.planes == nullptr) return false;
    const bool straddles = (w & 3) + sizeof(T) > 4;
    if constexpr (sizeof(T) == 4) {
      if (straddles) return false;
    }
    std::uint8_t* planes = chained_.planes;
    chained_.marks[w >> ChainedVideoStores::kMarkShift] = 1;
    if constexpr (sizeof(T) == 2) {
      if (straddles) {
        chained_.marks[(w + 1) >> ChainedVideoStores::kMarkShift] = 1;
        planes[ChainedIndex(w)] = static_cast<std::uint8_t>(v);
        planes[ChainedIndex(w + 1)] = static_cast<std::uint8_t>(v >> 8);
        return true;
      }
    }
    std::memcpy(planes + ChainedIndex(w), &v, sizeof v);
    return true;
  }
  static std::uint32_t ChainedIndex(std::uint32_t w) { return ((w & ~3u) << 2) | (w & 3); }

  std::uint8_t ReadOutside8(std::uint32_t a) const;
  std::uint16_t ReadOutside16(std::uint32_t a) const;
  std::uint32_t ReadOutside32(std::uint32_t a) const;
  void WriteOutside8(std::uint32_t a, std::uint8_t v);
  void WriteOutside16(std::uint32_t a, std::uint16_t v);
  void WriteOutside32(std::uint32_t a, std::uint32_t v);

  std::uint32_t conventional_bytes_;
  std::unique_ptr<std::uint8_t[]> ram_;
  VideoWindow* video_ = nullptr;
  ChainedVideoStores chained_;
};

}  // namespace pc
