// Decoding standard input as UTF-8, on demand, into lines.
#include "frontend/InputText.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/IoFailure.h"

namespace frontend {
namespace {

[[noreturn]] void invalidInput(const char* description) {
  throw platform::IoFailure("<stdin>", "hGetContents", "invalid argument", description);
}

// The length of the UTF-8 sequence that starts with `lead`, 0 when no sequence starts so.
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the byte at position `pos` (1 or more) of a sequence led by `lead` is allowed there:
// a continuation byte, narrowed after the lead byte to exclude overlong forms, surrogates and
// code points above U+10FFFF.
bool continuationAllowed(unsigned char lead, std::size_t pos, unsigned char byte) {
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (pos == 1) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  return byte >= low && byte <= high;
}

}  // namespace

// The buffer holds at least one whole UTF-8 sequence, so that the bytes kept from a cut-off
// sequence always leave room to read the rest of it.
InputText::InputText(ByteSource source, std::size_t blockSize)
    : source_(std::move(source)), buffer_(std::max<std::size_t>(blockSize, 4)) {}

bool InputText::fill() {
  if (ended_) return false;
  // Keep the unconsumed bytes (at most an incomplete sequence) at the front.
  const std::size_t kept = end_ - begin_;
  if (begin_ > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
  begin_ = 0;
  end_ = kept;
  const std::size_t got = source_(std::span<char>(buffer_).subspan(end_));
  if (got == 0) {
    ended_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool InputText::readLine(std::string& line) {
  line.clear();
  if (begin_ == end_ && !fill()) return false;
  for (;;) {
    // Copy the run of plain ASCII bytes up to a line feed or the next multi-byte sequence.
    const char* const data = buffer_.data();
    std::size_t i = begin_;
    while (i < end_ && static_cast<unsigned char>(data[i]) < 0x80 && data[i] != '\n') ++i;
    line.append(data + begin_, i - begin_);
    begin_ = i;
    if (i < end_) {
      const auto lead = static_cast<unsigned char>(data[i]);
      if (lead == '\n') {
        ++begin_;
        return true;
      }
      const std::size_t length = sequenceLength(lead);
      if (length == 0) invalidInput("invalid UTF-8 byte sequence");
      std::size_t pos = 1;
      while (pos < length && i + pos < end_) {
        if (!continuationAllowed(lead, pos, static_cast<unsigned char>(data[i + pos]))) {
          invalidInput("invalid UTF-8 byte sequence");
        }
        ++pos;
      }
      if (pos == length) {
        line.append(data + i, length);
        begin_ = i + length;
        continue;
      }
      // The sequence is cut off by the end of what has been read so far: wait for more.
    }
    if (!fill()) {
      if (begin_ < end_) invalidInput("invalid byte sequence for this encoding");
      return true;
    }
  }
}

}  // namespace frontend
