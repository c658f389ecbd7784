// Standard output as text: encoded, with the platform's line ends, buffered.
#pragma once

#include <cstddef>
#include <functional>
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
    const std::size_t start = pending_.size();
    pending_.resize(start + length);
    fill(pending_.data() + start);
    pending_ += lineEnd_;
    if (lineByLine_ || pending_.size() >= blockSize_) flush();
  }

  // Writes whatever is held. What a failing sink was given is dropped, not written again.
  void flush();

  // Hands back whatever is held, already encoded, and holds nothing more: for a writer that
  // cannot wait, such as after an interrupt.
  std::string takePending() noexcept;

 private:
  void append(std::string_view text);

  ByteSink sink_;
  Encoding encoding_;
  bool asciiIsIdentity_;
  std::string lineEnd_;  // already encoded
  bool lineByLine_;
  std::size_t blockSize_;
  std::string pending_;
};

}  // namespace frontend
