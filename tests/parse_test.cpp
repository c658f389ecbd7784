// The reader of clues: reading numbers, cutting text into pieces and tokens, and reading a
// line's clues, whole or handed over in pieces. The reader's quick way through plain text (runs
// of ASCII digits between blanks and commas, read a word at a time) is checked against the
// careful way (every piece split off, every token cut one decoded character at a time and read
// by readInt) on random lines that are mostly plain with odd bytes mixed in.
#include "frontend/Parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "solver/Nonogram.h"
#include "tests/ClueText.h"
#include "tests/Printable.h"

namespace {

using testtext::printable;

using cluetext::kNoParse;
using cluetext::LineMaker;
using cluetext::startsCharacter;

constexpr std::size_t kHuge = 1'000'000;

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

// What a TokenScanner makes of `token` handed to it in `pieces` (their sizes, the last piece
// taking the rest): the value as readOutcome shows it, or the failure's message. Once feed has
// said no, every later piece and finish must say no too.
std::string scannerOutcome(std::string_view token, const std::vector<std::size_t>& pieces) {
  frontend::TokenScanner scanner;
  bool possible = true;
  for (const std::size_t size : pieces) {
    const std::size_t taken = std::min(size, token.size());
    const bool more = scanner.feed(token.substr(0, taken));
    if (!possible && more) return "feed said yes after no";
    possible = possible && more;
    token.remove_prefix(taken);
  }
  if (scanner.feed(token) && !possible) return "feed said yes after no";
  std::int32_t number = 0;
  if (!scanner.finish(number)) return kNoParse;
  if (!possible) return "finish said yes after no";
  return std::to_string(number);
}

// Random tokens, of the bytes that matter to the grammar or of numbers in every form with a
// byte changed now and then, read by a scanner whole and in random pieces, against readInt.
TEST(TokenScanner, AgreesWithReadIntInPieces) {
  std::mt19937 random(20261218);
  const auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const std::string alphabet = "()-+0123456789eExXoOaAfFg.\x80";
  const auto bytes = [&](std::string_view from, std::size_t count) {
    std::string text;
    for (; count > 0; --count) text += from[below(from.size())];
    return text;
  };
  for (int round = 0; round < 200'000; ++round) {
    std::string token;
    if (below(3) == 0) {
      token = bytes(alphabet, below(9));
    } else {
      const std::vector<std::string> prefixes = {"", "", "0", "0x", "0X", "0o", "0O"};
      const std::string prefix = prefixes[below(prefixes.size())];
      token = prefix + bytes(prefix.size() < 2 ? "0123456789" : "0123456789abcdefABCDEF",
                             below(4) == 0 ? 12 + below(12) : below(4));
      if (below(3) == 0) token += bytes("eE", 1) + bytes("+-0", below(2)) + bytes("0123", below(3));
      if (below(4) == 0) token = "-" + token;
      token = std::string(below(4) == 0 ? below(4) : 0, '(') + token +
              std::string(below(4) == 0 ? below(4) : 0, ')');
      if (below(4) == 0 && !token.empty()) {
        token[below(token.size())] = alphabet[below(alphabet.size())];
      }
    }
    const std::string expected = readOutcome(token);
    std::vector<std::size_t> pieces;
    for (std::size_t i = below(4); i > 0; --i) pieces.push_back(below(token.size() + 1));
    ASSERT_EQ(scannerOutcome(token, {}), expected) << "token " << printable(token);
    ASSERT_EQ(scannerOutcome(token, pieces), expected)
        << "token " << printable(token) << " in " << pieces.size() + 1 << " pieces";
  }
}

// A token that cannot become a number is known as soon as its first wrong byte comes, so that
// nothing of a long one needs to be kept; one that still can is not given up.
TEST(TokenScanner, GivesUpAtTheFirstWrongByte) {
  struct Case {
    std::string start;
    bool possible;
  };
  const std::vector<Case> cases = {
      {"", true},       {"(((", true},  {"-", true},
      {"(-", true},     {"0", true},    {"0x", true},
      {"0O", true},     {"12e", true},  {"1E+", true},
      {"1e-0", true},   {"(1)", true},  {"(0x1F)", true},
      {"0x1F)", false}, {"a", false},   {std::string(1, '\0'), false},
      {"+", false},     {"-(", false},  {"--", false},
      {")", false},     {"0x)", false}, {"1e-1", false},
      {"12e3e", false}, {"0o8", false}, {"00x", false},
      {"(1))", false},  {"3.", false},  {"\xC2\xA0", false},
      {"1e)", false},   {"0xg", false}, {"3)(", false},
  };
  for (const Case& c : cases) {
    frontend::TokenScanner scanner;
    EXPECT_EQ(scanner.feed(c.start), c.possible) << "token start " << printable(c.start);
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

}  // namespace
