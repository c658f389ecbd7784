// Reading the clue text: pieces, tokens and numbers.
#include "frontend/Parse.h"

#include <algorithm>

namespace frontend {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

char32_t nextChar(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  const std::size_t extra = lead >= 0xF0 ? 3 : (lead >= 0xE0 ? 2 : 1);
  char32_t c = lead & (0x3F >> extra);
  for (std::size_t i = 0; i < extra && pos < text.size(); ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  }
  return c;
}

namespace {

// Digits of a base, accumulated modulo 2^32; false when a character is not a digit or there
// is none.
bool readDigits(std::string_view digits, std::uint32_t base, std::uint32_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (const char ch : digits) {
    std::uint32_t digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<std::uint32_t>(ch - '0');
    } else if (ch >= 'a' && ch <= 'f') {
      digit = static_cast<std::uint32_t>(ch - 'a' + 10);
    } else if (ch >= 'A' && ch <= 'F') {
      digit = static_cast<std::uint32_t>(ch - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= base) return false;
    value = value * base + digit;
  }
  return true;
}

// A form without sign or parentheses: decimal, hexadecimal, octal or decimal with exponent.
bool readUnsigned(std::string_view form, std::uint32_t& value) {
  if (form.size() >= 2 && form[0] == '0' && (form[1] == 'x' || form[1] == 'X')) {
    return readDigits(form.substr(2), 16, value);
  }
  if (form.size() >= 2 && form[0] == '0' && (form[1] == 'o' || form[1] == 'O')) {
    return readDigits(form.substr(2), 8, value);
  }
  const std::size_t e = form.find_first_of("eE");
  if (e == std::string_view::npos) return readDigits(form, 10, value);

  std::uint32_t mantissa = 0;
  if (!readDigits(form.substr(0, e), 10, mantissa)) return false;
  std::string_view exponentText = form.substr(e + 1);
  bool negative = false;
  if (!exponentText.empty() && (exponentText[0] == '+' || exponentText[0] == '-')) {
    negative = exponentText[0] == '-';
    exponentText.remove_prefix(1);
  }
  if (exponentText.empty()) return false;
  // 10^32 is a multiple of 2^32, so the exponent only matters up to 32.
  constexpr std::uint32_t kVanishing = 32;
  std::uint32_t exponent = 0;
  for (const char ch : exponentText) {
    if (ch < '0' || ch > '9') return false;
    exponent = std::min(kVanishing, exponent * 10 + static_cast<std::uint32_t>(ch - '0'));
  }
  if (negative && exponent != 0) return false;
  value = exponent >= kVanishing ? 0 : mantissa;
  for (std::uint32_t i = 0; i < exponent && value != 0; ++i) value *= 10;
  return true;
}

}  // namespace

std::int32_t readInt(std::string_view token) {
  // Parentheses nest without limit: count them instead of descending into them.
  std::size_t open = 0;
  while (open < token.size() && token[open] == '(') ++open;
  std::size_t end = token.size();
  std::size_t close = 0;
  while (end > open && token[end - 1] == ')') {
    --end;
    ++close;
  }
  if (open != close) throw NoParse();
  std::string_view form = token.substr(open, end - open);
  const bool negative = !form.empty() && form[0] == '-';
  if (negative) form.remove_prefix(1);
  std::uint32_t value = 0;
  if (!readUnsigned(form, value)) throw NoParse();
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);  // two's-complement wrap-around
}

nonogram::LineDefinition parseLineDefinition(std::string_view piece) {
  nonogram::LineDefinition definition;
  std::size_t pos = 0;
  while (pos < piece.size()) {
    const std::size_t start = pos;
    if (isWhiteSpace(nextChar(piece, pos))) continue;
    std::size_t end = pos;
    while (end < piece.size()) {
      std::size_t next = end;
      if (isWhiteSpace(nextChar(piece, next))) break;
      end = next;
    }
    pos = end;
    const std::int32_t value = readInt(piece.substr(start, end - start));
    if (value != 0) definition.push_back(value);
  }
  return definition;
}

namespace {

bool isAsciiWhiteSpace(unsigned char byte) {
  return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20;
}

// Whether the token that runs up to `pos` of `line` ends there: at the line's end, a comma or
// white space.
bool endsToken(std::string_view line, std::size_t pos) {
  if (pos == line.size()) return true;
  const auto byte = static_cast<unsigned char>(line[pos]);
  if (byte < 0x80) return byte == ',' || isAsciiWhiteSpace(byte);
  return isWhiteSpace(nextChar(line, pos));
}

// The end of the token that runs through `pos` of `line`.
std::size_t tokenEnd(std::string_view line, std::size_t pos) {
  while (!endsToken(line, pos)) {
    if (static_cast<unsigned char>(line[pos]) < 0x80) {
      ++pos;
    } else {
      nextChar(line, pos);
    }
  }
  return pos;
}

}  // namespace

nonogram::Clues parseClues(std::string_view line, const nonogram::Checkpoint& checkpoint) {
  // One pass ahead counts the pieces exactly and the tokens from above (a token starts after a
  // separator, and every byte beyond ASCII may end one), so that the clues are allocated once
  // at their size instead of growing by copies that briefly take twice the memory.
  std::size_t commas = 0;
  std::size_t tokens = 0;
  bool afterSeparator = true;
  for (const char ch : line) {
    const auto byte = static_cast<unsigned char>(ch);
    const bool separator = byte == ',' || isAsciiWhiteSpace(byte);
    commas += byte == ',' ? 1 : 0;
    tokens += !separator && afterSeparator ? 1 : 0;
    afterSeparator = separator || byte >= 0x80;
  }
  nonogram::Clues clues;
  clues.ends.reserve(commas + 1);
  clues.values.reserve(tokens);

  // About one check per 64 KiB of text, however the text is cut into pieces and tokens.
  constexpr std::size_t kCheckEvery = 1 << 16;
  std::size_t nextCheck = 0;
  std::size_t pos = 0;
  for (;;) {
    if (checkpoint && pos >= nextCheck) {
      checkpoint();
      nextCheck = pos + kCheckEvery;
    }
    if (pos == line.size()) break;
    const auto byte = static_cast<unsigned char>(line[pos]);
    if (byte == ',') {
      clues.endLine();
      ++pos;
      continue;
    }
    if (isAsciiWhiteSpace(byte)) {
      ++pos;
      continue;
    }
    if (byte >= 0x80) {
      std::size_t next = pos;
      if (isWhiteSpace(nextChar(line, next))) {
        pos = next;
        continue;
      }
    }
    // A token. Plain decimal digits, by far the most common form, are read here as they are
    // scanned, modulo 2^32 as readInt reads them; every other token goes to readInt whole.
    const std::size_t start = pos;
    std::uint32_t value = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(line[pos] - '0');
      ++pos;
    }
    std::int32_t number = static_cast<std::int32_t>(value);  // two's-complement wrap-around
    if (pos == start || !endsToken(line, pos)) {
      pos = tokenEnd(line, pos);
      number = readInt(line.substr(start, pos - start));
    }
    if (number != 0) clues.values.push_back(number);
  }
  clues.endLine();
  return clues;
}

}  // namespace frontend
