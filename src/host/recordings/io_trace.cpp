/*
 * Logs port accesses as text lines, folding a run of identical reads into one line with a count.
 * Access keeps the latest read in held_ until something different arrives; WriteLine then formats
 * it into buffer_, and Drain passes the buffer to the stream. Both lag behind the machine, so
 * Flush has to run before the file is closed, as Finish does.
 */
#include "host/recordings/io_trace.h"

#include <algorithm>
#include <charconv>

namespace host {

namespace {

// The longest line: 20 digits of time, " out 16 ", port, value, " x" and 20 digits of count.
constexpr std::size_t kMaxLineBytes = 64;

constexpr char kHexDigits[] = "0123456789abcdef";

// Fills the digits from the right and keeps leading zeros: 0x3da in 4 digits gives 03da. Higher
// digits that do not fit are dropped. Returns the position after the last digit.
char* PutHex(char* at, unsigned value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    at[i] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  return at + digits;
}

char* PutText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  return at;
}

}  // namespace

std::unique_ptr<IoTrace> IoTrace::Create(std::unique_ptr<PendingFile> file) {
  if (!file) return nullptr;
  return std::unique_ptr<IoTrace>(new IoTrace(std::move(file)));
}

IoTrace::IoTrace(FILE* stream) : stream_(stream), buffer_(kBufferBytes) {}

// The stream is fetched by the delegated constructor while `file` still owns it; the move comes
// after.
IoTrace::IoTrace(std::unique_ptr<PendingFile> file) : IoTrace(file->stream()) {
  file_ = std::move(file);
}

// Called for every port access of the run: the common case, a repeat of the held read, is one
// compare and an increment; everything else is formatted by hand into the buffer.
void IoTrace::Access(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
                     std::uint16_t value) {
  const bool read = dir == pc::IoDirection::kIn;
  const int place = PlaceNow();
  if (read && held_.count != 0 && held_.port == port && held_.value == value &&
      held_.width == width && held_.place == place) {
    ++held_.count;
    return;
  }
  // The held read is older than this access, so its line goes out first. Three equal reads from
  // time 100 become one line such as "100 in 8 03da 00 x3", with the time of the first.
  if (held_.count != 0) {
    WriteLine(held_.time, pc::IoDirection::kIn, held_.width, held_.port, held_.value, held_.count,
              held_.place);
    held_.count = 0;
  }
  if (read) {
    held_ = {time, width, port, value, 1, place};
  } else {
    WriteLine(time, dir, width, port, value, 1, place);
  }
}

int IoTrace::PlaceNow() {
  return places_ ? code_places_.Intern(*places_) : CodePlaces::kNone;
}

const std::string& IoTrace::PlaceText(int place) {
  // Texts are built once and stored under their place number. With 0 to 4 present, asking for 7
  // builds 5, 6 and 7, so index and number stay the same.
  while (place_texts_.size() <= static_cast<std::size_t>(place)) {
    const CodePlace& p = code_places_.at(static_cast<int>(place_texts_.size()));
    std::string text;
    if (p.known()) text += " at " + p.file + ":" + std::to_string(p.line);
    if (!p.chain.empty()) text += " in " + p.ChainText();
    place_texts_.push_back(std::move(text));
  }
  return place_texts_[static_cast<std::size_t>(place)];
}

// The same lines as `count` calls of Access: the run joins the held read or starts one.
void IoTrace::RepeatedReads(pc::Nanos first_time, int width, std::uint16_t port,
                            std::uint16_t value, std::uint64_t count) {
  // Without this, a count of 0 would still log one read, and count - 1 would wrap around.
  if (count == 0) return;
  Access(first_time, pc::IoDirection::kIn, width, port, value);
  // Access has counted one read already. If 2 were held and 5 more come, it makes 3 and this adds
  // 4, giving 7.
  held_.count += count - 1;
}

void IoTrace::WriteLine(pc::Nanos time, pc::IoDirection dir, int width, std::uint16_t port,
                        std::uint16_t value, std::uint64_t repeats, int place) {
  const std::string* place_text = place == CodePlaces::kNone ? nullptr : &PlaceText(place);
  const std::size_t longest = kMaxLineBytes + (place_text ? place_text->size() : 0);
  if (buffer_.size() - used_ < longest) Drain();
  // Grows only for a line longer than the whole buffer, which Drain has just emptied. The write
  // position is taken afterwards because resizing may move the storage.
  if (buffer_.size() < longest) buffer_.resize(longest);
  char* at = buffer_.data() + used_;
  at = std::to_chars(at, at + 20, time).ptr;
  at = PutText(at, dir == pc::IoDirection::kIn ? " in " : " out ");
  at = PutText(at, width == 16 ? "16 " : "8 ");
  at = PutHex(at, port, 4);
  *at++ = ' ';
  at = PutHex(at, value, width == 16 ? 4 : 2);
  if (repeats > 1) {
    at = PutText(at, " x");
    // Twenty characters are enough for the largest 64-bit count, 18446744073709551615.
    at = std::to_chars(at, at + 20, repeats).ptr;
  }
  if (place_text) at = std::copy(place_text->begin(), place_text->end(), at);
  *at++ = '\n';
  used_ = static_cast<std::size_t>(at - buffer_.data());
}

void IoTrace::Drain() {
  std::fwrite(buffer_.data(), 1, used_, stream_);
  used_ = 0;
}

void IoTrace::Flush() {
  // The held read must enter the buffer before it is drained. Equal reads after a flush start a
  // new line, so one run can be split in two.
  if (held_.count != 0) {
    WriteLine(held_.time, pc::IoDirection::kIn, held_.width, held_.port, held_.value, held_.count,
              held_.place);
    held_.count = 0;
  }
  Drain();
  std::fflush(stream_);
}

bool IoTrace::Finish(std::string& error) {
  Flush();
  return file_->Close(error);
}

}  // namespace host
