#include "vga/add_layers.h"

#include <cstring>

#include "vga/vga_layer.h"

namespace vga {

namespace {

std::uint32_t Load32(const std::uint8_t* layer, std::uint16_t offset) {
  std::uint32_t v;
  std::memcpy(&v, layer + offset, sizeof v);
  return v;
}

std::uint16_t NextGroup(std::uint16_t offset) {
  offset = static_cast<std::uint16_t>(offset + 4);
  return offset >= kLayerWrapOffset ? 0 : offset;
}

}  // namespace

void AddLayers(pc::ProgramFace& face, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
               std::uint16_t y2, pc::FarPtr p, pc::FarPtr q) {
  pc::Memory& memory = face.memory();
  // The layers sit in conventional RAM: reading them through a plain pointer keeps the loop to
  // three loads, two adds and one store into the card per four pixels.
  const std::uint8_t* wave = memory.Ram(p.linear(), kScreenBytes).data();
  const std::uint8_t* mask = memory.Ram(q.linear(), kScreenBytes).data();
  std::uint16_t first = LayerOffset(x1, y1);
  std::uint16_t second = LayerOffset(x2, y2);
  std::uint16_t third = 0;
  const std::uint32_t screen = std::uint32_t{kScreenSegment} << 4;
  for (std::uint32_t out = 0; out < kScreenBytes; out += 4) {
    // One 32-bit add sums four pixels at once; the layers' values keep each byte below 256.
    memory.Write32(screen + out, Load32(wave, first) + Load32(wave, second) + Load32(mask, third));
    first = NextGroup(first);
    second = NextGroup(second);
    third = NextGroup(third);
  }
}

}  // namespace vga
