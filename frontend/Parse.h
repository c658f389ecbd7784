// Reading the clue text: cutting lines into pieces and tokens, and tokens into numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "solver/Nonogram.h"

namespace frontend {

// The failure raised for a token that is not an integer.
class NoParse : public std::runtime_error {
 public:
  NoParse() : std::runtime_error("Prelude.read: no parse") {}
};

// Whether a character separates tokens: U+0009 to U+000D, U+0020, U+00A0, U+1680, U+180E,
// U+2000 to U+200A, U+202F, U+205F and U+3000, and nothing else.
bool isWhiteSpace(char32_t c);

// The next character of valid UTF-8 text at `pos`, advancing `pos` past it.
char32_t nextChar(std::string_view text, std::size_t& pos);

// The texts between the characters of `text` that pass `isSeparator`, in order; the separators
// are dropped. Always at least one text: splitting the empty text gives one empty text.
template <typename Test>
std::vector<std::string_view> split(Test isSeparator, std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t here = pos;
    if (isSeparator(nextChar(text, pos))) {
      pieces.push_back(text.substr(start, here - start));
      start = pos;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// The value of one token as a 32-bit signed integer, reduced modulo 2^32. Accepted forms:
// decimal digits (007), 0x or 0X and hexadecimal digits, 0o or 0O and octal digits, decimal
// digits with an exponent of 0 or more (1e2, 2E+1, 5e-0), each optionally preceded by a minus
// sign, and any accepted form in parentheses, to any depth. Throws NoParse otherwise.
// Time linear in the token's length; no recursion.
std::int32_t readInt(std::string_view token);

// Reads one token as it comes, in pieces, and tells what readInt would make of it, in constant
// memory however long the token: it keeps the count of parentheses and the value so far, not the
// text. So a token that is cut off by the end of what has been read costs nothing to hold, and
// one that can no longer be a number is known as soon as its first wrong byte comes.
class TokenScanner {
 public:
  // Reads the next bytes of the token: neither white space nor a comma, whole characters or not
  // (a byte above 0x7F is never part of a number). Returns false once nothing that may follow
  // can make the token a number; after that, the bytes fed do not matter.
  bool feed(std::string_view bytes);

  // At the token's end: whether the bytes fed are a number, and if so its value in `number`, as
  // readInt gives it.
  bool finish(std::int32_t& number) const;

 private:
  // Where the token is: in its opening parentheses, after the minus sign, after a lone leading
  // 0, in decimal digits, after a base's prefix, in a base's digits, after the e of an
  // exponent, after its sign, in its digits, in the closing parentheses; or past repair.
  enum class Phase : std::uint8_t {
    Open,
    Minus,
    Zero,
    Decimal,
    Prefix,
    BaseDigits,
    Exponent,
    ExponentSign,
    ExponentDigits,
    Close,
    Bad
  };

  Phase phase_ = Phase::Open;
  bool negative_ = false;
  bool exponentNegative_ = false;
  std::uint32_t base_ = 10;
  std::uint32_t value_ = 0;     // the digits before any exponent, modulo 2^32
  std::uint32_t exponent_ = 0;  // at most 32: 10^32 is a multiple of 2^32
  std::size_t open_ = 0;
  std::size_t close_ = 0;
};

// The values of the white-space separated tokens of `piece`, zeros dropped.
nonogram::LineDefinition parseLineDefinition(std::string_view piece);

// Reads the clues of one line of text handed over in pieces, in one pass and without keeping the
// text: one line of clues per comma-separated piece, as split and parseLineDefinition give them.
// A token that is not an integer is remembered, and everything after it skipped, until finish()
// reports it: the caller decides when a failure of reading may be raised.
class ClueReader {
 public:
  // `checkpoint`, when given, runs about once per 64 KiB of text and may throw to abandon the
  // work.
  explicit ClueReader(nonogram::Checkpoint checkpoint = {}) : checkpoint_(std::move(checkpoint)) {}

  // Makes room at once for the values of a line of at most `bytes` bytes, so that they are
  // never moved while the line is read; room that is not used costs address space only.
  void reserveFor(std::size_t bytes);

  // Reads the next piece of the line: UTF-8 text of whole characters, no line feed.
  void take(std::string_view text);

  // The clues of the whole line. Throws NoParse when some token was not an integer.
  nonogram::Clues finish();

 private:
  // Between tokens, in a token cut off by the end of a slice, or after a token that is not a
  // number (whose text is skipped to the end of the line).
  enum class State : std::uint8_t { Between, InToken, Failed };

  void takeSlice(const char* at, const char* end);
  const char* resumeToken(const char* at, const char* end);
  const char* takePlain(const char* at, const char* safeEnd);
  const char* takeOne(const char* at, const char* end);
  void endToken(std::int32_t value);
  void appendValues(const std::int32_t* first, std::size_t count);
  void cutOff(const char* start, const char* end);

  nonogram::Checkpoint checkpoint_;
  std::size_t sinceCheck_ = 0;  // bytes read since the checkpoint last ran
  nonogram::Clues clues_;
  State state_ = State::Between;
  TokenScanner token_;  // the token cut off by the end of a slice, while InToken
};

// The definitions of the comma-separated pieces of `line` (valid UTF-8), one line of clues per
// piece, as split and parseLineDefinition give them, read straight into the flat form.
// `checkpoint`, when given, runs now and then and may throw to abandon the work. Memory: the clues
// and nothing in proportion to the line besides them.
nonogram::Clues parseClues(std::string_view line, const nonogram::Checkpoint& checkpoint = {});

}  // namespace frontend
