// Clues as text for the reader's tests, and the slow way of reading a line that the quick ways
// are checked against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/InputText.h"
#include "frontend/Parse.h"
#include "solver/Nonogram.h"

namespace cluetext {

// "[3,1]": a line's clue.
inline std::string show(std::span<const std::int32_t> definition) {
  std::string text = "[";
  for (std::size_t i = 0; i < definition.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(definition[i]);
  }
  return text + "]";
}

// "[3,1]/[]/[2]": the lines' clues joined by "/".
inline std::string show(const nonogram::Clues& clues) {
  std::string text;
  for (std::size_t line = 0; line < clues.size(); ++line) {
    if (line > 0) text += '/';
    text += show(clues[line]);
  }
  return text;
}

// A line read the slow way: split at the commas, and each piece cut into tokens one decoded
// character at a time and every token given to readInt. The clues as show gives them, or the
// message of the failure.
inline std::string slowLineOutcome(std::string_view line) {
  try {
    std::vector<nonogram::LineDefinition> definitions;
    for (const std::string_view piece :
         frontend::split([](char32_t c) { return c == U','; }, line)) {
      definitions.push_back(frontend::parseLineDefinition(piece));
    }
    return show(nonogram::Clues(definitions));
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// Standard input holding `bytes` (UTF-8), its first read ending at `cut` and every later one
// taking what fits, read in blocks of `blockSize`.
inline frontend::InputText cutInput(std::string_view bytes, std::size_t cut,
                                    std::size_t blockSize) {
  return frontend::InputText(
      [bytes, cut, at = std::size_t{0}](std::span<char> buffer) mutable {
        const std::size_t limit = at < cut ? cut : bytes.size();
        const std::size_t size = std::min(buffer.size(), limit - at);
        std::memcpy(buffer.data(), bytes.data() + at, size);
        at += size;
        return size;
      },
      frontend::Encoding::forCodePage(65001), blockSize);
}

}  // namespace cluetext
