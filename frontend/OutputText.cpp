// Standard output as text: encoded, with the platform's line ends, buffered.
#include "frontend/OutputText.h"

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

void OutputText::append(std::string_view text) {
  if (asciiIsIdentity_) {
    pending_.append(text);
  } else {
    pending_ += encoding_.encodeAscii(text);
  }
}

void OutputText::write(std::string_view text) {
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    append(text.substr(0, lineFeed));
    if (lineFeed == std::string_view::npos) break;
    pending_ += lineEnd_;
    text.remove_prefix(lineFeed + 1);
    if (lineByLine_ || pending_.size() >= blockSize_) flush();
  }
  if (pending_.size() >= blockSize_) flush();
}

void OutputText::flush() {
  if (pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);  // a failed write is not tried again
  sink_(bytes);
  bytes.clear();
  pending_.swap(bytes);  // keep the buffer's capacity
}

std::string OutputText::takePending() noexcept { return std::exchange(pending_, std::string()); }

}  // namespace frontend
