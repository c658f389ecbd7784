// Standard input decoded into lines: UTF-8 in reads cut anywhere, the encoding settled at the
// first byte beyond ASCII, the other encodings, bytes read past a line given back, and plain
// stretches found a word at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/Encoding.h"
#include "frontend/InputText.h"
#include "tests/ClueText.h"
#include "tests/Printable.h"

namespace {

// Every line `input` reads, each in angle brackets, then the message of the failure that ends
// the reading, if any.
std::string bracketedLines(frontend::InputText& input) {
  std::string text;
  try {
    for (std::string line; input.readLine(line);) text += "<" + line + ">";
  } catch (const std::exception& failure) {
    text += failure.what();
  }
  return text;
}

using testtext::printable;

// The first two groups keep their helpers in namespaces of their own: each reads lines with a
// readLines and over kBlockSizes of its own.

// UTF-8 from a source that hands out chunks.
namespace utf8 {

using cluetext::Chunks;
using cluetext::kBlockSizes;
using cluetext::kInvalidUtf8;

const std::string kCutShort =
    "<stdin>: hGetContents: invalid argument (invalid byte sequence for this encoding)";

// Every line of the input, each in angle brackets, then the message of the failure that ends
// the reading, if any. Decoded as UTF-8, or from the first byte above 0x7F on as `settle` says
// when it is given.
std::string readLines(const std::vector<std::string>& chunks, std::size_t blockSize,
                      std::function<frontend::Encoding()> settle = {}) {
  Chunks source(chunks);
  frontend::InputText input([&source](std::span<char> buffer) { return source.read(buffer); },
                            frontend::Encoding::forCodePage(65001), blockSize);
  if (settle) input.settleAtFirstNonAscii(std::move(settle));
  return bracketedLines(input);
}

TEST(InputText, LinesCutAtLineFeeds) {
  struct Case {
    std::vector<std::string> chunks;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"\n"}, "<>"},
      {{"\n\n"}, "<><>"},
      {{"A"}, "<A>"},
      {{"A\n"}, "<A>"},
      {{"A\nB"}, "<A><B>"},
      {{"A\nB\n"}, "<A><B>"},
      {{"A\n\n"}, "<A><>"},
      {{"\nA\n\n\nB"}, "<><A><><><B>"},
      {{"3,1", ",3\n1 1", ",3,1 1\n"}, "<3,1,3><1 1,3,1 1>"},
      {{"3,1,3\n", "\n"}, "<3,1,3><>"},
      // A carriage return before a line feed is dropped; any other stays.
      {{"A\r\nB\r\n"}, "<A><B>"},
      {{"A\r", "\nB"}, "<A><B>"},
      {{"A\r"}, "<A\r>"},
      {{"A\rB\r\r\n\r"}, "<A\rB\r><\r>"},
      // The smallest and largest characters of every sequence length, and the ones next to
      // the excluded ranges.
      {{"\x7F\xC2\x80\xDF\xBF\n"}, "<\x7F\xC2\x80\xDF\xBF>"},
      {{"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
       "<\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF>"},
      {{"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"}, "<\xF0\x90\x80\x80\xF4\x8F\xBF\xBF>"},
      // Sequences cut between two reads.
      {{"1\xC2", "\xA0x\n"}, "<1\xC2\xA0x>"},
      {{"a\xE3", "\x80", "\x80z\n"}, "<a\xE3\x80\x80z>"},
      {{"\xF0\x9F\x98", "\x80\n\xF0", "\x9F\x98\x80"}, "<\xF0\x9F\x98\x80><\xF0\x9F\x98\x80>"},
  };
  for (const Case& c : cases) {
    for (const std::size_t blockSize : kBlockSizes) {
      EXPECT_EQ(readLines(c.chunks, blockSize), c.expected)
          << printable(c.chunks) << ", block size " << blockSize;
    }
  }
}

// The first read fills a small buffer, and the reads after it a larger one: a character, a
// carriage return before a line feed, or a line feed at every place about the first buffer's
// end, and an undecodable byte there, read as in one piece.
TEST(InputText, LinesAcrossTheFirstBuffersEnd) {
  const std::size_t first = frontend::InputText::kFirstBlockSize;
  const std::string rest(first * 3, 'b');
  const std::vector<std::string> marks = {"\n", "\r\n", "\xE3\x80\x80", "\xF0\x9F\x98\x80", "\r"};
  for (std::size_t before = first - 5; before <= first + 1; ++before) {
    const std::string start(before, 'a');
    for (const std::string& mark : marks) {
      std::string text = start;
      text.append(mark).append(rest).append("\n");
      std::string expected = "<";
      if (mark == "\n" || mark == "\r\n") {
        expected.append(start).append("><").append(rest);
      } else {
        expected.append(start).append(mark).append(rest);
      }
      expected += ">";
      EXPECT_EQ(readLines({text}, frontend::InputText::kBlockSize), expected)
          << printable(mark) << " after " << before << " bytes";
      text.insert(before, 1, '\xFF');
      EXPECT_EQ(readLines({text}, frontend::InputText::kBlockSize), kInvalidUtf8)
          << "\\xFF after " << before << " bytes";
    }
  }
}

TEST(InputText, UndecodableBytesFailWithExactMessage) {
  struct Case {
    std::vector<std::string> chunks;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"\x80"}, kInvalidUtf8},
      {{"\xBF\n"}, kInvalidUtf8},
      {{"3,\xC0\x80"}, kInvalidUtf8},
      {{"\xC1\xBF"}, kInvalidUtf8},
      {{"\xF5\x80\x80\x80"}, kInvalidUtf8},
      {{"\xF8\x88\x80\x80\x80"}, kInvalidUtf8},
      {{"\xFE"}, kInvalidUtf8},
      {{"\xFF"}, kInvalidUtf8},
      {{"\xE0\x80\x80"}, kInvalidUtf8},      // overlong U+0000
      {{"\xE0\x9F\xBF"}, kInvalidUtf8},      // overlong U+07FF
      {{"\xF0\x8F\xBF\xBF"}, kInvalidUtf8},  // overlong U+FFFF
      {{"\xED\xA0\x80"}, kInvalidUtf8},      // surrogate U+D800
      {{"\xED\xBF\xBF"}, kInvalidUtf8},      // surrogate U+DFFF
      {{"\xF4\x90\x80\x80"}, kInvalidUtf8},  // U+110000
      {{"\xC2z"}, kInvalidUtf8},
      {{"\xE3\x80\n"}, kInvalidUtf8},
      {{"\xC2\xC2\xA0"}, kInvalidUtf8},
      {{"\xE3", "\x80", "A"}, kInvalidUtf8},
      // The lines before the undecodable bytes are delivered first.
      {{"3,1,3\n1 1\xFF"}, "<3,1,3>" + kInvalidUtf8},
      {{"3,1,3\n", "\xED\xA0\x80"}, "<3,1,3>" + kInvalidUtf8},
      // Input that ends inside a sequence.
      {{"\xC2"}, kCutShort},
      {{"\xE3\x80"}, kCutShort},
      {{"\xF0\x9F\x98"}, kCutShort},
      {{"A\n\xF0", "\x9F"}, "<A>" + kCutShort},
  };
  for (const Case& c : cases) {
    for (const std::size_t blockSize : kBlockSizes) {
      EXPECT_EQ(readLines(c.chunks, blockSize), c.expected)
          << printable(c.chunks) << ", block size " << blockSize;
    }
  }
}

// Once the second line feed has arrived, the source is not asked for more, and the bytes that
// came with it are not decoded.
TEST(InputText, ReadsOnlyTheLinesAskedFor) {
  const std::vector<std::vector<std::string>> inputs = {
      {"3,1,3\n", "1 1,3,1 1\n"},
      {"3,1,3\n1 1,3,1 1\n"},
      {"3,1,3\n1 1,3,1 1\n\xFF\xC0\n+3\n"},
      {"3,1", ",3\n1 1,3", ",1 1\n\xE3\x80"},
  };
  for (const auto& chunks : inputs) {
    for (const std::size_t blockSize : kBlockSizes) {
      Chunks source(chunks, /*failWhenExhausted=*/true);
      frontend::InputText input([&source](std::span<char> buffer) { return source.read(buffer); },
                                frontend::Encoding::forCodePage(65001), blockSize);
      std::string rowDefsLine;
      std::string colDefsLine;
      std::string outcome;
      try {
        input.readLine(rowDefsLine);
        input.readLine(colDefsLine);
        outcome = "<" + rowDefsLine + "><" + colDefsLine + ">";
      } catch (const std::exception& failure) {
        outcome = failure.what();
      }
      EXPECT_EQ(outcome, "<3,1,3><1 1,3,1 1>") << printable(chunks) << ", block size " << blockSize;
      EXPECT_FALSE(source.overRead()) << printable(chunks) << ", block size " << blockSize;
    }
  }
}

// The encoding that waits for the first byte above 0x7F is asked for there, once, and decodes
// from there on, also when that byte starts a sequence cut by the buffer's end; input that is
// all ASCII never asks for it.
TEST(InputText, SettlesTheEncodingAtTheFirstByteAboveAscii) {
  struct Case {
    std::vector<std::string> chunks;
    unsigned codePage;  // the encoding settled on
    std::string expected;
    int settles;
  };
  const std::string kInvalidCodePage =
      "<stdin>: hGetContents: invalid argument (invalid code page byte sequence)";
  const std::vector<Case> cases = {
      {{"3,1,3\n1 1,3,1 1\n"}, 1252, "<3,1,3><1 1,3,1 1>", 0},
      {{"3\xA0"
        "1\n"},
       0,
       "<3\xC2\xA0"
       "1>",
       1},
      // Read as UTF-8, the first two bytes would be one no-break space.
      {{"3\n\xC2\xA0\xA0"}, 0, "<3><\xC3\x82\xC2\xA0\xC2\xA0>", 1},
      {{"1\n\x81"}, 1252, "<1>" + kInvalidCodePage, 1},
      {{"\xC3", "\xA9\n"}, 65001, "<\xC3\xA9>", 1},
  };
  for (const Case& c : cases) {
    for (const std::size_t blockSize : kBlockSizes) {
      int settles = 0;
      const auto settle = [&] {
        ++settles;
        return frontend::Encoding::forCodePage(c.codePage);
      };
      EXPECT_EQ(readLines(c.chunks, blockSize, settle), c.expected)
          << printable(c.chunks) << ", block size " << blockSize;
      EXPECT_EQ(settles, c.settles) << printable(c.chunks) << ", block size " << blockSize;
    }
  }
}

}  // namespace utf8

// Every encoding, from a source that hands out a few bytes per read and may take bytes back.
namespace codepages {

using namespace std::string_literals;
using frontend::Encoding;

// A source handing out `bytes` at most `step` bytes per read; `at` counts what it has given.
auto chunkedSource(const std::string& bytes, std::size_t& at, std::size_t step) {
  return [&bytes, &at, step](std::span<char> buffer) {
    const std::size_t count = std::min({buffer.size(), bytes.size() - at, step});
    std::memcpy(buffer.data(), bytes.data() + at, count);
    at += count;
    return count;
  };
}

// Every line of `bytes` in the code page, each in angle brackets, then the message of the failure
// that ends the reading, if any; the source hands out at most `step` bytes per read.
std::string readLines(unsigned codePage, const std::string& bytes, std::size_t blockSize,
                      std::size_t step) {
  std::size_t at = 0;
  frontend::InputText input(chunkedSource(bytes, at, step), Encoding::forCodePage(codePage),
                            blockSize);
  return bracketedLines(input);
}

// Buffers and reads small enough to cut characters and CR LF pairs apart.
const std::vector<std::size_t> kBlockSizes = {4, 5, 7, 1 << 16};
const std::vector<std::size_t> kReadSizes = {1, 3, 1 << 16};

TEST(InputText, DecodesWideAndEbcdicInput) {
  const std::string kCutShort =
      "<stdin>: hGetContents: invalid argument (invalid byte sequence for this encoding)";
  struct Case {
    unsigned codePage;
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1200, "3\0,\0001\0,\0003\0\r\0\n\0001\0 \0001\0,\0003\0,\0001\0 \0001\0\r\0\n\0"s,
       "<3,1,3><1 1,3,1 1>"},
      {1201, "\0003\0,\0001\0\r\0\n\xD8\x3D\xDE\x00\0\r\0x"s, "<3,1><\xF0\x9F\x98\x80\rx>"},
      {12000, "3\0\0\0\r\0\0\0\n\0\0\0\r\0\0\0"s, "<3><\r>"},
      {37, "\xF3\x6B\xF1\x0D\x25\xF1\x40\xF1\x25", "<3,1><1 1>"},
      {1200, "3\0\n\0\x00\xDC"s,
       "<3><stdin>: hGetContents: invalid argument (invalid UTF-16 byte sequence)"},
      {1200, "3\0\n\0x"s, "<3>" + kCutShort},
      {1201, "\0003\0\n\xD8\x3D"s, "<3>" + kCutShort},
      {12001, "\0\0\0003\0\0\0\n\0\0"s, "<3>" + kCutShort},
  };
  for (const Case& c : cases) {
    for (const std::size_t blockSize : kBlockSizes) {
      for (const std::size_t step : kReadSizes) {
        EXPECT_EQ(readLines(c.codePage, c.bytes, blockSize, step), c.expected)
            << "code page " << c.codePage << ", bytes " << printable(c.bytes) << ", block size "
            << blockSize << ", " << step << " bytes per read";
      }
    }
  }
}

// A source that can take bytes back stands just after the line feed of each line handed out,
// whatever the encoding, the line ends and the cuts between reads; one that cannot loses
// nothing and is asked once.
TEST(InputText, GivesBackWhatWasReadPastEachLine) {
  struct Case {
    unsigned codePage;
    std::vector<std::string> lines;  // each with its line end, as bytes
    std::string rest;                // after the last line feed
  };
  const std::vector<Case> cases = {
      {65001,
       {"3,1,3\n",
        "1\xC2\xA0"
        "1,3\r\n"},
       "x\xE3\x80\x80\n"},
      {65001, {"\r\n", "\r\r\n", "\n"}, "\r"},
      {1252, {"\xA0\n"}, "\x80"},
      {1200, {"3\0\r\0\n\0"s, "\x3D\xD8\x00\xDE\n\0"s}, "x\0"s},
      {12001, {"\0\0\0003\0\0\0\n"s}, "\0\0\0\r"s},
      {37, {"\xF3\x6B\xF1\x0D\x25", "\xF1\x40\xF1\x25"}, "\x15\xF1"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (const std::string& line : c.lines) bytes += line;
    bytes += c.rest;
    for (const std::size_t blockSize : kBlockSizes) {
      for (const std::size_t step : kReadSizes) {
        for (const bool canGiveBack : {true, false}) {
          const std::string what = "code page " + std::to_string(c.codePage) + ", bytes " +
                                   printable(bytes) + ", block size " + std::to_string(blockSize) +
                                   ", " + std::to_string(step) + " bytes per read" +
                                   (canGiveBack ? "" : ", nothing given back");
          std::size_t at = 0;
          int refusals = 0;
          frontend::InputText input(chunkedSource(bytes, at, step),
                                    Encoding::forCodePage(c.codePage), blockSize,
                                    [&](std::size_t count) {
                                      EXPECT_LE(count, at) << what;
                                      if (!canGiveBack) {
                                        ++refusals;
                                        return false;
                                      }
                                      at -= std::min(count, at);
                                      return true;
                                    });
          std::size_t lineEnd = 0;
          std::string line;
          for (const std::string& expected : c.lines) {
            lineEnd += expected.size();
            ASSERT_TRUE(input.readLine(line)) << what;
            if (canGiveBack) {
              EXPECT_EQ(at, lineEnd) << what;
            }
          }
          EXPECT_TRUE(input.readLine(line)) << what;  // the rest, to the end of input
          EXPECT_EQ(at, bytes.size()) << what;
          EXPECT_FALSE(input.readLine(line)) << what;
          EXPECT_LE(refusals, 1) << what;
        }
      }
    }
  }
}

}  // namespace codepages

using cluetext::cutInput;
using cluetext::LineMaker;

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
