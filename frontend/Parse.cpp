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

std::vector<nonogram::LineDefinition> parseLineDefinitions(std::string_view line,
                                                           const nonogram::Checkpoint& checkpoint) {
  // About one check per 64 KiB of text, however the text is cut into pieces.
  constexpr std::size_t kCheckEvery = 1 << 16;
  std::size_t sinceCheck = kCheckEvery;
  std::vector<nonogram::LineDefinition> definitions;
  for (const std::string_view piece : split([](char32_t c) { return c == U','; }, line)) {
    sinceCheck += piece.size() + 1;
    if (checkpoint && sinceCheck >= kCheckEvery) {
      checkpoint();
      sinceCheck = 0;
    }
    definitions.push_back(parseLineDefinition(piece));
  }
  return definitions;
}

}  // namespace frontend
