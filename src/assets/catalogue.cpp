#include "assets/catalogue.h"

namespace assets {

void Catalogue::Declare(pc::ProgramImage& image) {
  for (Block block : kAllBlocks) {
    const StoredBlock& stored = Stored(block);
    items_[Index(block)] = image.AddData(std::string(stored.name), stored.bytes);
  }
}

void Catalogue::Bind(const pc::ProgramImage& image) {
  for (Block block : kAllBlocks) addresses_[Index(block)] = image.Address(items_[Index(block)]);
}

}  // namespace assets
