// The reader's quick way through plain text (runs of ASCII digits between blanks and commas,
// read a word at a time) against the careful way (every piece split off, every token cut one
// decoded character at a time and read by readInt), on random lines that are mostly plain
// with odd bytes mixed in, handed over whole, cut at every position, and read from standard
// input in blocks of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/InputText.h"
#include "frontend/Parse.h"
#include "frontend/Program.h"
#include "solver/Nonogram.h"
#include "tests/ClueText.h"
#include "tests/Printable.h"

namespace {

using testtext::printable;

using cluetext::cutInput;
using cluetext::show;
using cluetext::slowLineOutcome;

// The reader, handed `line` cut at each of `cuts` (ascending, between characters); with
// `roomAhead`, told the line's size first, as the program tells it the size of a file.
std::string readerOutcome(std::string_view line, const std::vector<std::size_t>& cuts,
                          bool roomAhead = false) {
  try {
    frontend::ClueReader reader;
    if (roomAhead) reader.reserveFor(line.size());
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
      reader.take(line.substr(start, cut - start));
      start = cut;
    }
    reader.take(line.substr(start));
    return show(reader.finish());
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// Standard input of `bytes` read by `readClues`, the first read ending at `cut` and every later
// one taking what fits, into blocks of `blockSize`: the two lines' clues, or the failure.
std::string inputOutcome(std::string_view bytes, std::size_t cut, std::size_t blockSize) {
  frontend::InputText input = cutInput(bytes, cut, blockSize);
  try {
    const frontend::PuzzleClues clues = frontend::readClues(input);
    return show(clues.rowDefs) + " | " + show(clues.colDefs);
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

bool startsCharacter(std::string_view text, std::size_t at) {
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

TEST(ParsePlain, AgreesWithTheCarefulWayCutAnywhere) {
  LineMaker maker(20261215);
  for (int round = 0; round < 4000; ++round) {
    const std::string line = maker.line(1 + maker.below(100), round % 2 == 1);
    const std::string expected = slowLineOutcome(line);
    ASSERT_EQ(readerOutcome(line, {}), expected) << printable(line);
    ASSERT_EQ(readerOutcome(line, {}, true), expected) << printable(line) << " with room ahead";
    for (std::size_t cut = 0; cut <= line.size(); ++cut) {
      if (!startsCharacter(line, cut)) continue;
      ASSERT_EQ(readerOutcome(line, {cut}), expected) << printable(line) << " cut at " << cut;
    }
    for (int i = 0; i < 4; ++i) {
      const std::vector<std::size_t> cuts = maker.cuts(line, 1 + maker.below(6));
      ASSERT_EQ(readerOutcome(line, cuts), expected) << printable(line) << " in pieces";
    }
  }
}

// Lines longer than the quick way's batches and than the reader's slices.
TEST(ParsePlain, AgreesWithTheCarefulWayOnLongLines) {
  LineMaker maker(1215);
  for (int round = 0; round < 60; ++round) {
    const bool odd = round % 3 == 2;
    const std::string line = maker.line(round < 50 ? 4'000 : 200'000, odd);
    const std::string expected = slowLineOutcome(line);
    ASSERT_EQ(readerOutcome(line, {}), expected) << printable(line);
    ASSERT_EQ(readerOutcome(line, {}, true), expected) << printable(line) << " with room ahead";
    for (int i = 0; i < 5; ++i) {
      const std::vector<std::size_t> cuts = maker.cuts(line, 1 + maker.below(40));
      ASSERT_EQ(readerOutcome(line, cuts), expected) << printable(line) << " in pieces";
    }
  }
}

// Two lines as standard input, ended by a line feed or a carriage return and a line feed, in
// blocks of several sizes with the first read ending at every position: the clues of each line
// read the careful way, or the failure of reading.
TEST(ParsePlain, StandardInputAgreesWithTheCarefulWay) {
  LineMaker maker(151205);
  const std::size_t blockSizes[] = {4, 5, 7, 8, 9, 16, 17, 64, 1 << 16};
  for (int round = 0; round < 1000; ++round) {
    const std::string rows = maker.line(maker.below(60), round % 4 == 3);
    const std::string cols = maker.line(maker.below(60), round % 4 == 2);
    std::string bytes = rows + (maker.below(2) == 0 ? "\r\n" : "\n") + cols;
    bytes += maker.below(2) == 0 ? "\r\n" : "\n";
    if (maker.below(3) == 0) bytes += "7 x\xFF\n";  // never read
    const std::string rowsRead = slowLineOutcome(rows);
    const std::string colsRead = slowLineOutcome(cols);
    const std::string kNoParse = frontend::NoParse().what();
    const std::string expected =
        rowsRead == kNoParse || colsRead == kNoParse ? kNoParse : rowsRead + " | " + colsRead;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      const std::size_t blockSize = blockSizes[maker.below(std::size(blockSizes))];
      ASSERT_EQ(inputOutcome(bytes, cut, blockSize), expected)
          << printable(bytes) << " first read " << cut << " bytes, block size " << blockSize;
    }
  }
}

// Every line of `bytes` as readLine hands it out, each in angle brackets, read in blocks of
// `blockSize` with the first read ending at `cut`.
std::string linesRead(std::string_view bytes, std::size_t cut, std::size_t blockSize) {
  frontend::InputText input = cutInput(bytes, cut, blockSize);
  std::string text;
  for (std::string line; input.readLine(line);) {
    text += '<';
    text += line;
    text += '>';
  }
  return text;
}

// The same by hand: cut at each line feed, a carriage return just before one dropped.
std::string linesExpected(std::string_view bytes) {
  std::string text;
  while (!bytes.empty()) {
    const std::size_t feed = std::min(bytes.find('\n'), bytes.size());
    std::string_view line = bytes.substr(0, feed);
    if (feed < bytes.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    text += '<';
    text += line;
    text += '>';
    bytes.remove_prefix(std::min(feed + 1, bytes.size()));
  }
  return text;
}

// Long plain stretches, found a word at a time, with line feeds, carriage returns, the other
// control characters and characters beyond ASCII at every place in and between words.
TEST(InputPlain, LinesEndWhereTheBytesSay) {
  LineMaker maker(1512);
  static const char* const kBits[] = {
      "\n", "\r",       "\r\n",     "\t",           "\v",
      "\f", "\x01",     "\x0E",     "\x7F",         " ",
      ",",  "12345678", "\xC2\xA0", "\xE3\x80\x80", "\xF0\x9F\x98\x80"};
  const std::size_t blockSizes[] = {4, 5, 8, 9, 15, 16, 17, 24, 1 << 16};
  for (int round = 0; round < 1500; ++round) {
    std::string bytes;
    for (std::size_t i = maker.below(12); i > 0; --i) {
      // Some stretches longer than the blocks that are looked at whole.
      bytes += maker.line(maker.below(4) == 0 ? maker.below(400) : maker.below(40), false);
      bytes += kBits[maker.below(std::size(kBits))];
    }
    const std::string expected = linesExpected(bytes);
    for (std::size_t cut = 0; cut <= bytes.size(); cut += 1 + maker.below(4)) {
      const std::size_t blockSize = blockSizes[maker.below(std::size(blockSizes))];
      ASSERT_EQ(linesRead(bytes, cut, blockSize), expected)
          << printable(bytes) << " first read " << cut << " bytes, block size " << blockSize;
    }
  }
}

}  // namespace
