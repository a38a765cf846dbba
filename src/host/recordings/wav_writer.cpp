/*
 * Writes a 44-byte header, then appends samples as they arrive, counting their bytes for the final
 * header. A file's samples go through a background writer; Finish ends that writer, rewinds and
 * writes the header again with real sizes. A stream is written directly and keeps its first
 * header.
 */
#include "host/recordings/wav_writer.h"

#include <array>
#include <bit>
#include <cstring>

namespace host {

namespace {

constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint32_t kUnknownDataBytes = 0xFFFFFFFF;
// About three seconds of sound a chunk.
constexpr std::size_t kChunkBytes = 512 << 10;

// Low byte first: 44100 (0xAC44) in four bytes becomes 44 AC 00 00.
void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::Create(std::unique_ptr<PendingFile> file,
                                             std::uint32_t rate_hz) {
  if (!file) return nullptr;
  auto writer = std::unique_ptr<WavWriter>(new WavWriter(std::move(file), rate_hz));
  writer->WriteHeader(/*length_known=*/false);  // a file's sizes are patched in at the end
  // Made only after the header is written, because both use the same stdio stream and the header
  // must come first.
  if (!writer->file_->is_stream()) {
    writer->background_ = std::make_unique<BackgroundWriter>(writer->file_->stream(), kChunkBytes);
  }
  return writer;
}

WavWriter::WavWriter(std::unique_ptr<PendingFile> file, std::uint32_t rate_hz)
    : file_(std::move(file)), rate_hz_(rate_hz) {}

void WavWriter::WriteHeader(bool length_known) {
  // RIFF sizes are 32-bit; a run would have to last over six hours to reach them. The largest
  // size is what players take for "read until the end".
  const std::uint32_t data_bytes =
      length_known ? static_cast<std::uint32_t>(sample_bytes_) : kUnknownDataBytes;
  std::array<std::uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the samples: 176400
  // bytes of sound give 176436.
  PutLe(&h[4], length_known ? 36 + data_bytes : kUnknownDataBytes, 4);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  PutLe(&h[16], 16, 4);
  PutLe(&h[20], kFormatPcm, 2);
  PutLe(&h[22], kChannels, 2);
  PutLe(&h[24], rate_hz_, 4);
  // Bytes per second: 44100 Hz gives 44100 * 2 * 16 / 8 = 176400.
  PutLe(&h[28], rate_hz_ * kChannels * kBitsPerSample / 8, 4);
  PutLe(&h[32], kChannels * kBitsPerSample / 8, 2);
  PutLe(&h[34], kBitsPerSample, 2);
  std::memcpy(&h[36], "data", 4);
  PutLe(&h[40], data_bytes, 4);
  std::fwrite(h.data(), 1, h.size(), file_->stream());
}

void WavWriter::Audio(std::span<const std::int16_t> frames, std::uint32_t) {
  static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");
  if (background_) {
    background_->Write({reinterpret_cast<const std::uint8_t*>(frames.data()), frames.size_bytes()});
  } else {
    std::fwrite(frames.data(), sizeof(std::int16_t), frames.size(), file_->stream());
  }
  sample_bytes_ += frames.size_bytes();
}

bool WavWriter::Finish(std::string& error) {
  // The background writer has to finish before the seek, or late samples could land over the
  // header.
  if (background_) background_->Finish();
  if (!file_->is_stream()) {
    std::fseek(file_->stream(), 0, SEEK_SET);
    // The header's length is fixed, so this overwrites the first one exactly and leaves the
    // samples alone.
    WriteHeader(/*length_known=*/true);
  }
  return file_->Close(error);
}

}  // namespace host
