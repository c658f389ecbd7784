// The front end's pieces: reading numbers, cutting text into pieces and tokens, decoding
// standard input into lines, and rendering the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "frontend/InputText.h"
#include "frontend/Parse.h"
#include "frontend/Program.h"
#include "frontend/Render.h"
#include "reference/Letters.h"
#include "solver/Nonogram.h"
#include "tests/ClueText.h"
#include "tests/Printable.h"

namespace {

using testtext::printable;

std::string printable(const std::vector<std::string>& chunks) {
  std::string text;
  for (const std::string& chunk : chunks) {
    if (!text.empty()) text += " + ";
    text += printable(chunk);
  }
  return text.empty() ? "no bytes" : text;
}

constexpr std::size_t kHuge = 1'000'000;
const std::string kNoParse = "Prelude.read: no parse";
const std::string kInvalidUtf8 =
    "<stdin>: hGetContents: invalid argument (invalid UTF-8 byte sequence)";
const std::string kCutShort =
    "<stdin>: hGetContents: invalid argument (invalid byte sequence for this encoding)";

// Some white-space characters beyond ASCII, as UTF-8.
const std::string kNoBreakSpace = "\xC2\xA0";          // U+00A0
const std::string kIdeographicSpace = "\xE3\x80\x80";  // U+3000
// Characters that are not white space.
const std::string kZeroWidthSpace = "\xE2\x80\x8B";  // U+200B
const std::string kByteOrderMark = "\xEF\xBB\xBF";   // U+FEFF

// The value of a token, or the message of the failure it raises.
std::string readOutcome(std::string_view token) {
  try {
    return std::to_string(frontend::readInt(token));
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

TEST(ReadInt, AcceptedForms) {
  struct Case {
    std::string token;
    std::int32_t value;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"3", 3},
      {"007", 7},
      {"2147483647", 2147483647},
      {"0x1F", 31},
      {"0XaB", 171},
      {"0x03", 3},
      {"0o17", 15},
      {"0O7", 7},
      {"3e0", 3},
      {"1E2", 100},
      {"2e+1", 20},
      {"5e-0", 5},
      {"1e-00", 1},
      {"0e5", 0},
      {"-3", -3},
      {"-0", 0},
      {"-0x10", -16},
      {"-0o10", -8},
      {"-2e1", -20},
      {"(3)", 3},
      {"((-3))", -3},
      {"(0x3)", 3},
      {"(((1e2)))", 100},
      // Values wrap around modulo 2^32 into the signed range.
      {"4294967299", 3},
      {"2147483648", -2147483648},
      {"-2147483648", -2147483648},
      {"-2147483649", 2147483647},
      {"-4294967293", 3},
      {"4294967296", 0},
      {"0x100000000", 0},
      {"0xFFFFFFFF", -1},
      {"0x123456789", 0x23456789},
      {"0o40000000000", 0},
      {"99999999999999999999", 1661992959},
      {"1e10", 1410065408},
      {"1e31", -2147483648},
      {"1e32", 0},
      {"3e32", 0},
      {"1e4294967296", 0},
      // Length is no limit: the value is kept modulo 2^32 digit by digit, the exponent beyond
      // 31 makes every value 0, and parentheses are counted, not descended into.
      {std::string(kHuge, '0') + "42", 42},
      {"1" + std::string(kHuge, '0'), 0},
      {"0x" + std::string(kHuge, 'f'), -1},
      {"1e" + std::string(kHuge, '0') + "5", 100000},
      {"1e-" + std::string(kHuge, '0'), 1},
      {"7e" + std::string(kHuge, '9'), 0},
      {std::string(kHuge, '(') + "-3" + std::string(kHuge, ')'), -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readOutcome(c.token), std::to_string(c.value)) << "token " << printable(c.token);
  }
}

TEST(ReadInt, RejectedFormsFailWithExactMessage) {
  const std::vector<std::string> tokens = {
      // Signs, fractions and exponents out of place.
      "", "+3", "-", "--3", "3.0", "3.", ".3", "2.5e1", "30e-1", "0.3e1", "1e-1", "1e1.0", "1e2e3",
      "1e", "1e+", "1e-", "1e+-2", "e1", "E1",
      // Parentheses unbalanced, empty, or behind a sign.
      "-(3)", "(-(3))", "-(-3)", "3)", "(3", "((3)", "(3))", "()", "(", ")", ")3(", "(3)(4)",
      "(-)3", "0x(3)",
      // Bases without digits or with foreign digits.
      "0x", "0X", "-0x", "0o", "0o8", "0o1e2", "0xg", "0x-1", "00x3", "0b1",
      // Trailing characters and digits of other scripts.
      "3a", "3A", "3u", "1_000", "\xEF\xBC\x93" /* U+FF13 */, "\xD9\xA3" /* U+0663 */,
      kByteOrderMark + "3", "3" + kZeroWidthSpace,
      // As long as they get.
      "1e-" + std::string(kHuge, '0') + "1",
      std::string(kHuge, '(') + "3" + std::string(kHuge - 1, ')')};
  for (const std::string& token : tokens) {
    EXPECT_EQ(readOutcome(token), kNoParse) << "token " << printable(token);
  }
}

// Every code point: white space is exactly the listed set. Among those that are not: U+0085,
// U+2028, U+2029, U+200B and U+FEFF.
TEST(IsWhiteSpace, ExactlyTheListedCharacters) {
  struct Range {
    char32_t first;
    char32_t last;
  };
  const std::vector<Range> white = {
      {0x09, 0x0D},     {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x180E, 0x180E},
      {0x2000, 0x200A}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
  };
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const bool expected = std::any_of(white.begin(), white.end(),
                                      [c](Range r) { return c >= r.first && c <= r.last; });
    if (frontend::isWhiteSpace(c) != expected) {
      ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c)
                    << (expected ? " is white space" : " is not white space");
    }
  }
}

TEST(NextChar, DecodesEverySequenceLength) {
  struct Case {
    std::string text;
    std::vector<char32_t> chars;
  };
  const std::vector<Case> cases = {
      {"a,\x7F", {U'a', U',', 0x7F}},
      {"\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
      {"\xE0\xA0\x80" + kIdeographicSpace + "\xEF\xBF\xBF", {0x800, 0x3000, 0xFFFF}},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}},
      {"1" + kNoBreakSpace + "2", {U'1', 0xA0, U'2'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> chars;
    for (std::size_t pos = 0; pos < c.text.size();)
      chars.push_back(frontend::nextChar(c.text, pos));
    EXPECT_EQ(chars, c.chars) << "text " << printable(c.text);
  }
}

using Pieces = std::vector<std::string>;

Pieces toStrings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

TEST(Split, AtEveryComma) {
  struct Case {
    std::string text;
    Pieces pieces;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"3", {"3"}},
      {"3,1,3", {"3", "1", "3"}},
      {",", {"", ""}},
      {",3,", {"", "3", ""}},
      {"3,,3", {"3", "", "3"}},
      {",,", {"", "", ""}},
      {" 1 1 , 3\t", {" 1 1 ", " 3\t"}},
      {kIdeographicSpace + "," + kNoBreakSpace, {kIdeographicSpace, kNoBreakSpace}},
  };
  const auto isComma = [](char32_t c) { return c == U','; };
  for (const Case& c : cases) {
    EXPECT_EQ(toStrings(frontend::split(isComma, c.text)), c.pieces)
        << "text " << printable(c.text);
  }
}

TEST(Split, DropsMultiByteSeparatorsWhole) {
  const std::string text = "a" + kIdeographicSpace + "b" + kNoBreakSpace;
  EXPECT_EQ(toStrings(frontend::split(frontend::isWhiteSpace, text)), (Pieces{"a", "b", ""}));
}

using cluetext::show;

// The definition of a piece, or the message of the failure it raises.
std::string pieceOutcome(std::string_view piece) {
  try {
    return show(frontend::parseLineDefinition(piece));
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

TEST(ParseLineDefinition, TokensBetweenWhiteSpaceZerosDropped) {
  struct Case {
    std::string piece;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"", "[]"},
      {" ", "[]"},
      {"\t\n\v\f\r " + kNoBreakSpace + kIdeographicSpace, "[]"},
      {"3", "[3]"},
      {"1 1", "[1,1]"},
      {"  1   2  ", "[1,2]"},
      {"\r1\t2\r", "[1,2]"},
      {"1\v2\f3\n4", "[1,2,3,4]"},
      {kNoBreakSpace + "1" + kNoBreakSpace + "2" + kNoBreakSpace, "[1,2]"},
      {kIdeographicSpace + "1" + kIdeographicSpace + kIdeographicSpace + "2", "[1,2]"},
      {"0", "[]"},
      {"0 3 0", "[3]"},
      {"1 0 1", "[1,1]"},
      {"4294967296 1e32 -0 0x0 (0) 0o0 " + std::string(kHuge, '0'), "[]"},
      {"3 4294967296", "[3]"},
      {"-3 2 -1", "[-3,2,-1]"},
      {"(-3)", "[-3]"},
      {"2147483648", "[-2147483648]"},
      {"0x3 (1) 0o3 3e0 (1)", "[3,1,3,3,1]"},
      // A rejected token fails the piece wherever it stands.
      {"+3", kNoParse},
      {"1 2 3a", kNoParse},
      {"3a 1 2", kNoParse},
      {"0 0 x", kNoParse},
      {"1,2", kNoParse},
  };
  // Every white-space character beyond ASCII (U+00A0, U+1680, U+180E, U+2000, U+200A, U+202F,
  // U+205F, U+3000) separates tokens ...
  for (const char* space : {"\xC2\xA0", "\xE1\x9A\x80", "\xE1\xA0\x8E", "\xE2\x80\x80",
                            "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"}) {
    cases.push_back({std::string("1") + space + "2", "[1,2]"});
  }
  // ... and these characters (U+0085, U+2028, U+2029, U+200B, U+FEFF) join their neighbours.
  for (const char* other :
       {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\x8B", "\xEF\xBB\xBF"}) {
    cases.push_back({std::string("1") + other + "2", kNoParse});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(pieceOutcome(c.piece), c.expected) << "piece " << printable(c.piece);
  }
}

// The clues of a line, joined by "/", or the message of the failure it raises.
std::string lineOutcome(std::string_view line) {
  try {
    return show(frontend::parseClues(line));
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

using cluetext::slowLineOutcome;

// The clues of a line handed to a ClueReader in `pieces`, or the message of its failure.
std::string piecesOutcome(const std::vector<std::string>& pieces) {
  try {
    frontend::ClueReader reader;
    for (const std::string& piece : pieces) reader.take(piece);
    return show(reader.finish());
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

TEST(ParseClues, OnePerPiece) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", "[]"},
      {",", "[]/[]"},
      {"3,1,3", "[3]/[1]/[3]"},
      {"1 1,3,1 1", "[1,1]/[3]/[1,1]"},
      {" 1 1 , 3 ,1 1 ", "[1,1]/[3]/[1,1]"},
      {"1\t1,3,1" + kIdeographicSpace + "1\r", "[1,1]/[3]/[1,1]"},
      {"3,,3", "[3]/[]/[3]"},
      {",3,", "[]/[3]/[]"},
      {"0,0 0, 4294967296 ", "[]/[]/[]"},
      {"0 3 0,1,3", "[3]/[1]/[3]"},
      {"-1,2", "[-1]/[2]"},
      // Plain digits next to every kind of neighbour.
      {"12,34", "[12]/[34]"},
      {"12" + kNoBreakSpace + "34", "[12,34]"},
      {kIdeographicSpace + "7" + kIdeographicSpace, "[7]"},
      {"4294967299,2147483648,99999999999999999999", "[3]/[-2147483648]/[1661992959]"},
      {"007 0x1F 3e1 (2)", "[7,31,30,2]"},
      {std::string(kHuge, '0') + "5," + std::string(kHuge, ' ') + ",,", "[5]/[]/[]/[]"},
      {"3,1,+3", kNoParse},
      {"3,1 1 x,3", kNoParse},
      {"12a", kNoParse},
      {"12" + kZeroWidthSpace, kNoParse},
      {"12" + kByteOrderMark + ",3", kNoParse},
      {"3 1.5", kNoParse},
      {"1" + std::string(kHuge, '0') + "e", kNoParse},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lineOutcome(c.line), c.expected) << "line " << printable(c.line);
    EXPECT_EQ(slowLineOutcome(c.line), c.expected) << "line " << printable(c.line);
  }
}

// Random lines of numbers in every form, separated by commas and white space, now and then
// with a token that is not a number or a stray ASCII byte between characters (lines are valid
// UTF-8), read the fast way and the slow way.
TEST(ParseClues, AgreesWithSplittingAndReadingEveryToken) {
  const std::vector<std::string> separators = {",",
                                               ",",
                                               ",",
                                               " ",
                                               " ",
                                               "\t",
                                               "\r",
                                               "\v",
                                               kNoBreakSpace,
                                               kIdeographicSpace,
                                               "\xE1\x9A\x80" /* U+1680 */,
                                               "\xE2\x80\x8A" /* U+200A */};
  const std::vector<std::string> oddBits = {"0",
                                            "9",
                                            "12",
                                            ",",
                                            " ",
                                            kZeroWidthSpace,
                                            kByteOrderMark,
                                            "\xC2\x85" /* U+0085 */,
                                            "\xEF\xBC\x93" /* U+FF13 */,
                                            "-",
                                            "+",
                                            "(",
                                            ")",
                                            "0x",
                                            "0o",
                                            "e",
                                            "E",
                                            "e-",
                                            "a",
                                            "F",
                                            "8",
                                            ".",
                                            "x"};
  std::mt19937 random(20261215);
  const auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const auto digits = [&](std::string_view alphabet) {
    std::string text;
    for (std::size_t i = below(4) == 0 ? 9 + below(12) : 1 + below(3); i > 0; --i) {
      text += alphabet[below(alphabet.size())];
    }
    return text;
  };
  const auto number = [&] {
    std::string form;
    switch (below(6)) {
      case 0:
        form = "0x" + digits("0123456789abcdefABCDEF");
        break;
      case 1:
        form = "0O" + digits("01234567");
        break;
      case 2:
        form = digits("0123456789") + "e" + (below(2) == 0 ? "-0" : "+" + digits("0123"));
        break;
      default:
        form = digits("0123456789");
    }
    if (below(5) == 0) form = "-" + form;
    const std::size_t depth = below(6) == 0 ? 1 + below(3) : 0;
    return std::string(depth, '(') + form + std::string(depth, ')');
  };
  const auto odd = [&] {
    std::string token;
    for (std::size_t i = 1 + below(4); i > 0; --i) token += oddBits[below(oddBits.size())];
    return token;
  };
  for (int round = 0; round < 20'000; ++round) {
    std::string line;
    const bool withOdd = below(4) == 0;
    for (std::size_t i = below(12); i > 0; --i) {
      line += withOdd && below(6) == 0 ? odd() : number();
      for (std::size_t j = below(3); j > 0; --j) line += separators[below(separators.size())];
    }
    if (below(10) == 0) {
      std::size_t at = below(line.size() + 1);
      while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
      line.insert(at, 1, static_cast<char>(below(128)));
    }
    const std::string fast = lineOutcome(line);
    const std::string slow = slowLineOutcome(line);
    if (fast != slow) {
      ADD_FAILURE() << "line " << printable(line) << ": fast " << fast << ", slow " << slow;
      break;
    }
    // The same line handed over in pieces, cut between characters anywhere: inside tokens,
    // between a token and its separator, into empty pieces.
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at <= line.size();) {
      std::size_t next = std::min(line.size(), at + (below(3) == 0 ? below(40) : below(4)));
      while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80) ++next;
      pieces.push_back(line.substr(at, next - at));
      if (next == line.size() && below(2) == 0) break;
      at = next;
    }
    const std::string inPieces = piecesOutcome(pieces);
    if (inPieces != slow) {
      ADD_FAILURE() << "pieces " << printable(pieces) << ": " << inPieces << ", slow " << slow;
      break;
    }
  }
}

// A token longer than a slice of the reader, cut off at the end of every piece it spans.
TEST(ParseClues, TokensLongerThanAPiece) {
  const std::string digits = std::string(200'000, '0') + "4294967299";
  const std::string hex = "0x" + std::string(200'000, '0') + "1F";
  const std::string zeros(100'000, '0');
  for (const std::string& line : {digits, digits + ",7", hex + " " + digits, "1 " + digits + "a",
                                  digits + "e2", zeros + "e3 " + zeros + "x1 7", zeros + "5e-0"}) {
    const std::string expected = slowLineOutcome(line);
    EXPECT_EQ(lineOutcome(line), expected) << line.size() << " bytes";
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < line.size(); at += 4093) pieces.push_back(line.substr(at, 4093));
    EXPECT_EQ(piecesOutcome(pieces), expected) << line.size() << " bytes in pieces";
  }
  // A lone 0 starts a base prefix, other digits do not.
  EXPECT_EQ(piecesOutcome({"0", "x1F"}), "[31]");
  EXPECT_EQ(piecesOutcome({"0", "0x1F"}), kNoParse);
  EXPECT_EQ(piecesOutcome({zeros, "o7"}), kNoParse);
}

// The room made ahead from a line's size holds all its values, also on the densest lines (a
// digit and a separator each): they are read without the room ever growing, and read as without
// it.
TEST(ParseClues, RoomMadeAheadHoldsTheLine) {
  const std::string lone = "1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 2 3 4 5";
  std::string dense;
  std::string lines;
  std::string wide;
  for (int i = 0; i < 30'000; ++i) {
    dense += std::to_string(1 + i % 9) + (i % 5 == 4 ? "," : " ");
    lines += i % 1000 == 0 ? "," : std::to_string(i % 7) + " ";
    wide += "12345 ";
  }
  for (const std::string& line : {std::string(), std::string("7"), std::string("1 1"), lone,
                                  lone + " ", dense, dense + "9", lines, wide}) {
    for (const std::size_t piece : {std::size_t{5000}, std::size_t{7}}) {
      frontend::ClueReader reader;
      reader.reserveFor(line.size());
      for (std::size_t at = 0; at < line.size(); at += piece) reader.take(line.substr(at, piece));
      const nonogram::Clues clues = reader.finish();
      EXPECT_EQ(show(clues), lineOutcome(line)) << line.size() << " bytes";
      EXPECT_EQ(clues.capacity(), line.size() / 2 + 1) << line.size() << " bytes";
    }
  }
}

TEST(ParseClues, CheckpointRunsAndMayAbandonTheWork) {
  struct Abandoned {};
  std::size_t calls = 0;
  const std::string line(1 << 20, ',');
  EXPECT_EQ(frontend::parseClues(line, [&calls] { ++calls; }).size(), line.size() + 1);
  EXPECT_GE(calls, 2U);
  EXPECT_THROW(frontend::parseClues(line, [] { throw Abandoned{}; }), Abandoned);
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
const std::vector<std::size_t> kBlockSizes = {1, 2, 4, 5, 1 << 16};

// Every line of the input, each in angle brackets, then the message of the failure that ends
// the reading, if any. Decoded as UTF-8, or from the first byte above 0x7F on as `settle` says
// when it is given.
std::string readLines(const std::vector<std::string>& chunks, std::size_t blockSize,
                      std::function<frontend::Encoding()> settle = {}) {
  Chunks source(chunks);
  frontend::InputText input([&source](std::span<char> buffer) { return source.read(buffer); },
                            frontend::Encoding::forCodePage(65001), blockSize);
  if (settle) input.settleAtFirstNonAscii(std::move(settle));
  std::string text;
  try {
    for (std::string line; input.readLine(line);) text += "<" + line + ">";
  } catch (const std::exception& failure) {
    text += failure.what();
  }
  return text;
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

// Lines of every size next to each other, so that groups of lines hold few entries, many, and
// cross from few to many at every line, kept as the definitions they were made from.
TEST(Clues, KeepEveryLinesEntries) {
  std::mt19937 random(1215);
  const auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<nonogram::LineDefinition> definitions(below(80));
    const std::size_t most = std::size_t{1} << below(10);
    for (nonogram::LineDefinition& definition : definitions) {
      definition.resize(below(3) == 0 ? 0 : below(most + 1));
      for (std::int32_t& entry : definition) entry = static_cast<std::int32_t>(random());
    }
    const nonogram::Clues clues(definitions);
    nonogram::Clues lineByLine;
    for (const nonogram::LineDefinition& definition : definitions) {
      for (const std::int32_t entry : definition) lineByLine.add(entry);
      lineByLine.endLine();
    }
    EXPECT_TRUE(clues == lineByLine);
    const nonogram::Clues copy = clues;
    ASSERT_EQ(copy.size(), definitions.size());
    for (std::size_t line = 0; line < definitions.size(); ++line) {
      const std::span<const std::int32_t> entries = copy[line];
      ASSERT_EQ(nonogram::LineDefinition(entries.begin(), entries.end()), definitions[line])
          << "line " << line << " of " << definitions.size();
    }
  }
}

// Which failure a run reports when several apply: one of decoding either line first, then a
// missing second line, then a token that is not a number, then a line without a solution.
TEST(SolveInput, FailuresInTheirOrder) {
  const std::string kTooFewLines = frontend::TooFewLines().what();
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"3,1,3\n1 1,3,1 1\n", "...\n#.#\n...\n"},
      {"+3\n", kTooFewLines},
      {"1 x", kTooFewLines},
      {"+3\n\xFF", kInvalidUtf8},
      {"+3\n1\xFF\n", kInvalidUtf8},
      {"1,1\n2\xFF\n", kInvalidUtf8},
      {"+3\n1\n", kNoParse},
      {"1\n1 +3", kNoParse},
      {"1,1\n2,2 x\n", kNoParse},
      {"1,1\n2,2\n", "Line has no possible solution"},
  };
  for (const Case& c : cases) {
    for (const std::size_t blockSize : kBlockSizes) {
      Chunks source({c.input});
      frontend::InputText input([&source](std::span<char> buffer) { return source.read(buffer); },
                                frontend::Encoding::forCodePage(65001), blockSize);
      std::string outcome;
      try {
        outcome = frontend::renderGrid(frontend::solveInput(input));
      } catch (const std::exception& failure) {
        outcome = failure.what();
      }
      EXPECT_EQ(outcome, c.expected) << printable(c.input) << ", block size " << blockSize;
    }
  }
}

TEST(Render, CellChars) {
  EXPECT_EQ(frontend::cellChar(nonogram::Cell::Black), '.');
  EXPECT_EQ(frontend::cellChar(nonogram::Cell::White), '#');
  EXPECT_EQ(frontend::cellChar(nonogram::Cell::Unknown), '?');
}

// Rows of every length up to a few vector registers' worth: many cells at a time, and the
// rest one by one.
TEST(Render, RowsAsTheirCellsChars) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length <= 100; ++length) {
    for (int round = 0; round < 20; ++round) {
      nonogram::Line row(length);
      std::string expected;
      for (nonogram::Cell& cell : row) {
        cell = static_cast<nonogram::Cell>(random() % 3);
        expected += frontend::cellChar(cell);
      }
      std::string text = "x";
      frontend::appendRow(text, row);
      EXPECT_EQ(text, "x" + expected + "\n") << "row of " << length;
    }
  }
}

TEST(Render, OneLinePerRowEachEndedByLineFeed) {
  struct Case {
    std::vector<std::string> rows;  // cells as letters: B Black, W White, U Unknown
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"B"}, ".\n"},
      {{"W"}, "#\n"},
      {{"U"}, "?\n"},
      {{"BBB", "WBW", "BBB"}, "...\n#.#\n...\n"},
      {{"BWU", "UUW"}, ".#?\n??#\n"},
      {{"", ""}, "\n\n"},
  };
  for (const Case& c : cases) {
    nonogram::Grid grid(c.rows.size(), c.rows.empty() ? 0 : c.rows[0].size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      const nonogram::Line row = reference::parse(c.rows[r]);
      std::copy(row.begin(), row.end(), grid.row(r).begin());
    }
    EXPECT_EQ(frontend::renderGrid(grid), c.expected)
        << "grid " << ::testing::PrintToString(c.rows);
  }
}

}  // namespace
