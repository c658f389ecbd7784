// Standard output as text: encoded, with the platform's line ends, buffered.
#include "frontend/OutputText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace frontend {

OutputText::OutputText(ByteSink sink, Encoding encoding, std::string_view lineEnd, bool lineByLine,
                       std::size_t blockSize)
    : sink_(std::move(sink)),
      encoding_(encoding),
      asciiIsIdentity_(encoding.asciiIsIdentity()),
      lineEnd_(encoding.encodeAscii(lineEnd)),
      lineByLine_(lineByLine),
      blockSize_(blockSize) {}

void OutputText::growTo(std::size_t capacity) {
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_ != 0) std::memcpy(grown.get(), buffer_.get(), size_);
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

void OutputText::expectLines(std::size_t count, std::size_t length) {
  if (!asciiIsIdentity_ || count == 0 || length > SIZE_MAX / 2 - blockSize_) return;
  const std::size_t line = length + lineEnd_.size();
  if (line == 0) return;
  // A block is flushed once it is full, so no more than a block and a line is ever held.
  std::size_t most = lineByLine_ ? line : blockSize_ + line;
  if (count <= most / line) most = count * line;
  if (most > capacity_ - size_) growTo(size_ + most);
}

char* OutputText::extend(std::size_t bytes) {
  if (capacity_ - size_ < bytes) {
    if (bytes > SIZE_MAX / 2 - size_) throw std::length_error("OutputText");
    // Doubling, but no further than a block and the text to add need: a block is never held
    // long past that.
    const std::size_t capacity =
        std::max(size_ + bytes, std::min(2 * capacity_, std::max(blockSize_, size_) + bytes));
    growTo(capacity);
  }
  char* const at = buffer_.get() + size_;
  size_ += bytes;
  return at;
}

void OutputText::append(std::string_view text) {
  if (asciiIsIdentity_) {
    if (!text.empty()) std::memcpy(extend(text.size()), text.data(), text.size());
  } else {
    const std::string encoded = encoding_.encodeAscii(text);
    if (!encoded.empty()) std::memcpy(extend(encoded.size()), encoded.data(), encoded.size());
  }
}

void OutputText::write(std::string_view text) {
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    append(text.substr(0, lineFeed));
    if (lineFeed == std::string_view::npos) break;
    std::memcpy(extend(lineEnd_.size()), lineEnd_.data(), lineEnd_.size());
    text.remove_prefix(lineFeed + 1);
    if (lineByLine_ || size_ >= blockSize_) flush();
  }
  if (size_ >= blockSize_) flush();
}

void OutputText::flush() {
  if (size_ == 0) return;
  // Dropped before the sink is called: a failed write is not tried again. The bytes stay where
  // they are until the next write.
  const std::size_t size = std::exchange(size_, 0);
  sink_(std::string_view(buffer_.get(), size));
}

std::string_view OutputText::takePending() noexcept {
  return {buffer_.get(), std::exchange(size_, 0)};
}

}  // namespace frontend
