// Standard output as text: encoded, with the platform's line ends, buffered.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "frontend/Encoding.h"

namespace frontend {

// Collects ASCII text and hands it to a sink as bytes of the stream's encoding, each line feed
// written as `lineEnd`. Line by line (each completed line at once) or in blocks, the rest
// when flushed.
class OutputText {
 public:
  using ByteSink = std::function<void(std::string_view)>;

  OutputText(ByteSink sink, Encoding encoding, std::string_view lineEnd, bool lineByLine,
             std::size_t blockSize = 1 << 16);

  // Appends `text`; writes what a completed line or a full block allows.
  void write(std::string_view text);

  // Appends one line of `length` ASCII characters, which `fill` writes to the char* it is
  // given, and a line feed: as write() does, without a copy of the line on the way.
  template <typename Fill>
  void writeLine(std::size_t length, const Fill& fill) {
    if (!asciiIsIdentity_) {
      std::string line(length + 1, '\n');
      fill(line.data());
      write(line);
      return;
    }
    char* const at = extend(length + lineEnd_.size());
    fill(at);
    for (std::size_t i = 0; i < lineEnd_.size(); ++i) at[length + i] = lineEnd_[i];
    if (lineByLine_ || size_ >= blockSize_) flush();
  }

  // Makes room at once for what writing `count` lines of `length` characters with writeLine
  // holds at a time, so that the room is not grown on the way.
  void expectLines(std::size_t count, std::size_t length);

  // Writes whatever is held. What a failing sink was given is dropped, not written again.
  void flush();

  // Hands back whatever is held, already encoded, and holds nothing more: for a writer that
  // cannot wait, such as after an interrupt. The text stays valid until the next write.
  std::string_view takePending() noexcept;

 private:
  void append(std::string_view text);
  // Room for `bytes` more bytes after those held, counted as held: where they go, unfilled.
  char* extend(std::size_t bytes);
  void growTo(std::size_t capacity);

  ByteSink sink_;
  Encoding encoding_;
  bool asciiIsIdentity_;
  std::string lineEnd_;  // already encoded
  bool lineByLine_;
  std::size_t blockSize_;
  // The bytes held: size_ of them, in room for capacity_, never filled ahead of the text.
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace frontend
