// Clue text and standard input made of it, for the tests of the reader, the input text and the
// program: clues shown as text, the slow way of reading a line that the quick ways are checked
// against, random lines of clues, and byte sources that hand input out in pieces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/InputText.h"
#include "frontend/Parse.h"
#include "solver/Nonogram.h"

namespace cluetext {

// The messages of a token that is not a number and of input that is not UTF-8.
inline const std::string kNoParse = "Prelude.read: no parse";
inline const std::string kInvalidUtf8 =
    "<stdin>: hGetContents: invalid argument (invalid UTF-8 byte sequence)";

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

// A byte source that hands out `chunks` in order, one per read, a chunk larger than the reader's
// free space over several reads, then end of input. With `failWhenExhausted` a read after the
// last chunk is recorded as an over-read instead: the reader asked for bytes it needs not.
class Chunks {
 public:
  explicit Chunks(std::vector<std::string> chunks, bool failWhenExhausted = false)
      : chunks_(std::move(chunks)), failWhenExhausted_(failWhenExhausted) {}

  std::size_t read(std::span<char> buffer) {
    if (next_ == chunks_.size()) {
      overRead_ = overRead_ || failWhenExhausted_;
      return 0;
    }
    const std::string& chunk = chunks_[next_];
    const std::size_t count = std::min(buffer.size(), chunk.size() - offset_);
    std::memcpy(buffer.data(), chunk.data() + offset_, count);
    offset_ += count;
    if (offset_ == chunk.size()) {
      ++next_;
      offset_ = 0;
    }
    return count;
  }

  bool overRead() const { return overRead_; }

 private:
  std::vector<std::string> chunks_;
  bool failWhenExhausted_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
  bool overRead_ = false;
};

// Block sizes small enough to refill the buffer within a line and within one UTF-8 sequence.
inline const std::vector<std::size_t> kBlockSizes = {1, 2, 4, 5, 1 << 16};

// Whether `at` is the end of `text` or starts one of its UTF-8 characters.
inline bool startsCharacter(std::string_view text, std::size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Random lines, mostly of the plain kind the quick way reads, and pieces of every other kind.
class LineMaker {
 public:
  explicit LineMaker(std::uint32_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  // About `length` bytes; with `odd`, now and then a byte or form the quick way leaves alone.
  std::string line(std::size_t length, bool odd) {
    std::string text;
    while (text.size() < length) {
      const std::size_t kind = below(22);
      if (kind >= 20) {
        // Long runs of lone digits from 1 to 9, as most clues are, now and then a longer token.
        for (std::size_t i = 1 + below(40); i > 0; --i) {
          text += static_cast<char>('1' + below(9));
          if (below(16) == 0) text += static_cast<char>('0' + below(10));
          text += ' ';
        }
      } else if (kind < 8) {
        // Lone digits and blanks, zeros among them.
        for (std::size_t i = 1 + below(12); i > 0; --i) {
          text += static_cast<char>('0' + below(10));
          text += ' ';
        }
      } else if (kind < 12) {
        for (std::size_t i = 1 + below(3); i > 0; --i) text += static_cast<char>('0' + below(10));
      } else if (kind < 13) {
        // Long runs, leading zeros, values about the ends of 32 bits.
        static const char* const kLong[] = {
            "2147483647", "2147483648",     "4294967295",  "4294967296", "4294967297",
            "4294967306", "99999999999999", "00000000007", "0000000000", "18446744073709551617"};
        text += kLong[below(std::size(kLong))];
      } else if (kind < 18) {
        static const char* const kPlain[] = {" ", ",", "  ", ",,", ", ", " ,"};
        text += kPlain[below(std::size(kPlain))];
      } else if (odd) {
        static const char* const kOdd[] = {"\t",
                                           "\v",
                                           "\f",
                                           "\r",
                                           "\x01",
                                           "\x0E",
                                           "\x7F",
                                           "\x1F",
                                           "x",
                                           "-",
                                           "+",
                                           "(",
                                           ")",
                                           "e",
                                           "e2",
                                           "0x",
                                           "0o",
                                           ".",
                                           "/",
                                           ":",
                                           "\xC2\xA0" /* U+00A0 */,
                                           "\xE3\x80\x80" /* U+3000 */,
                                           "\xEF\xBC\x93" /* U+FF13 */,
                                           "\xE2\x80\x8B" /* U+200B */,
                                           "\xC3\xA9" /* U+00E9 */,
                                           "\xF0\x9F\x98\x80" /* U+1F600 */};
        text += kOdd[below(std::size(kOdd))];
      }
    }
    return text;
  }

  // Ascending cut positions in `text`, each between characters.
  std::vector<std::size_t> cuts(std::string_view text, std::size_t count) {
    std::vector<std::size_t> positions;
    for (; count > 0; --count) {
      std::size_t at = below(text.size() + 1);
      while (!startsCharacter(text, at)) ++at;
      positions.push_back(at);
    }
    std::sort(positions.begin(), positions.end());
    return positions;
  }

 private:
  std::mt19937 random_;
};

}  // namespace cluetext
