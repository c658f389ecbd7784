// Decoding standard input on demand into lines.
#include "frontend/InputText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/Failures.h"

namespace frontend {
namespace {

[[noreturn]] void undecodable(const char* description) {
  throw platform::IoFailure("<stdin>", "hGetContents", "invalid argument", description);
}

}  // namespace

InputText::InputText(ByteSource source, Encoding encoding, std::size_t blockSize, GiveBack giveBack,
                     BytesLeft bytesLeft)
    : source_(std::move(source)),
      giveBack_(std::move(giveBack)),
      bytesLeft_(std::move(bytesLeft)),
      encoding_(encoding),
      asciiIsIdentity_(encoding.asciiIsIdentity()),
      capacity_(std::max<std::size_t>(std::min(blockSize, kFirstBlockSize), 4)),
      blockSize_(std::max<std::size_t>(blockSize, 4)) {
  buffer_.reset(new char[capacity_]);
}

std::optional<std::size_t> InputText::bytesLeft() const {
  if (!bytesLeft_) return std::nullopt;
  const std::optional<std::size_t> unread = bytesLeft_();
  if (!unread || *unread > SIZE_MAX - (end_ - begin_)) return std::nullopt;
  return *unread + (end_ - begin_);
}

bool InputText::fill() {
  if (ended_) return false;
  // Keep the unconsumed bytes (at most an incomplete character) at the front.
  const std::size_t kept = end_ - begin_;
  if (begin_ > 0) std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
  begin_ = 0;
  end_ = kept;
  const std::size_t got = source_(std::span<char>(buffer_.get() + end_, capacity_ - end_));
  if (got == 0) {
    ended_ = true;
    return false;
  }
  end_ += got;
  if (end_ == capacity_ && capacity_ < blockSize_) {
    // The read filled the first buffer: more may be waiting, read in whole blocks from now on.
    std::unique_ptr<char[]> grown(new char[blockSize_]);
    std::memcpy(grown.get(), buffer_.get(), end_);
    buffer_ = std::move(grown);
    capacity_ = blockSize_;
  }
  return true;
}

bool InputText::nextChar(char32_t& c) {
  if (begin_ == end_ && !fill()) return false;
  for (;;) {
    std::size_t length = 0;
    const std::string_view ready(buffer_.get() + begin_, end_ - begin_);
    if (settle_ && static_cast<unsigned char>(ready.front()) > 0x7F) {
      encoding_ = std::exchange(settle_, nullptr)();
      asciiIsIdentity_ = encoding_.asciiIsIdentity();
    }
    switch (encoding_.decode(ready, c, length)) {
      case Encoding::Step::Done:
        begin_ += length;
        return true;
      case Encoding::Step::Invalid:
        undecodable(encoding_.invalidDescription());
      case Encoding::Step::NeedMore:
        // The character is cut off by the end of what has been read so far: wait for more.
        if (!fill()) undecodable("invalid byte sequence for this encoding");
        break;
    }
  }
}

void InputText::giveBackReadAhead() {
  if (!giveBack_ || begin_ == end_) return;
  if (!giveBack_(end_ - begin_)) {
    giveBack_ = nullptr;  // a source that cannot take bytes back never will
    return;
  }
  begin_ = end_ = 0;
  ended_ = false;  // the bytes given back are still to come
}

namespace {

// Whether a byte is handed on as it is: ASCII, and neither a line feed nor a carriage return.
bool isPlain(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte < 0x80 && byte != '\n' && byte != '\r';
}

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kTops = kOnes * 0x80;

// Not 0 when one of the eight bytes at `at` is above 0x7F or below 0x0E: each byte where a
// plain stretch ends (a line feed, a carriage return, a byte not ASCII), and a few plain control
// characters too, for which the word is looked at byte by byte. Subtracting 0x0E from each byte
// borrows into the top bit of the least significant one below 0x0E, and a borrow only goes on
// from such a byte.
std::uint64_t notPlainTops(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return ((word - kOnes * 0x0E) | word) & kTops;
}

// Whether the 128 bytes at `at` are all from 0x0E to 0x7F, which notPlainTops lets pass: a loop
// that compilers turn into a few vector instructions (subtracting 0x0E takes those bytes to
// 0x00 to 0x71 and every other byte above them).
constexpr std::size_t kBlock = 128;
bool plainBlock(const char* at) {
  unsigned char most = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    const auto shifted = static_cast<unsigned char>(static_cast<unsigned char>(at[i]) - 0x0E);
    most = std::max(most, shifted);
  }
  return most < 0x80 - 0x0E;
}

}  // namespace

void InputText::takePlainAscii(TextSink& sink) {
  if (!asciiIsIdentity_) return;
  const char* const first = buffer_.get() + begin_;
  const char* const end = buffer_.get() + end_;
  const char* at = first;
  for (;;) {
    while (static_cast<std::size_t>(end - at) >= kBlock && plainBlock(at)) at += kBlock;
    while (end - at >= 16 && (notPlainTops(at) | notPlainTops(at + 8)) == 0) at += 16;
    while (end - at >= 8 && notPlainTops(at) == 0) at += 8;
    const char* const wordEnd = end - at >= 8 ? at + 8 : end;
    while (at < wordEnd && isPlain(*at)) ++at;
    if (at < wordEnd || at == end) break;
  }
  if (at > first) sink.take(std::string_view(first, static_cast<std::size_t>(at - first)));
  begin_ += static_cast<std::size_t>(at - first);
}

bool InputText::readLine(TextSink& sink) {
  char32_t c = 0;
  if (!nextChar(c)) return false;
  for (;;) {
    if (c == U'\n') {
      giveBackReadAhead();
      return true;
    }
    if (c == U'\r') {
      // Held back until the next character shows whether it ends the line.
      if (!nextChar(c)) {
        sink.take("\r");
        return true;
      }
      if (c == U'\n') {
        giveBackReadAhead();
        return true;
      }
      sink.take("\r");
      continue;
    }
    char bytes[4];
    sink.take(std::string_view(bytes, encodeUtf8(c, bytes)));
    takePlainAscii(sink);
    if (!nextChar(c)) return true;
  }
}

bool InputText::readLine(std::string& line) {
  struct Collect final : TextSink {
    std::string& text;
    explicit Collect(std::string& into) : text(into) {}
    void take(std::string_view piece) override { text.append(piece); }
  };
  line.clear();
  Collect collect(line);
  return readLine(collect);
}

}  // namespace frontend
