// readInt against a slow reader of the same grammar written apart from it, on tokens built by
// a small generator of nearly valid numbers (the fuzzer's bytes choose every step) or on the
// raw bytes. Both must accept the same tokens with the same value, and so must the scanner that
// reads a token in pieces and the clue reader with its own path for plain digits when the token
// is a whole line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/Parse.h"
#include "fuzz/FuzzData.h"
#include "solver/Nonogram.h"

namespace {

using fuzzing::FuzzData;

constexpr std::uint64_t kMask = 0xFFFFFFFF;

// --- The slow reader ---

// The value of a digit in `base`, or -1.
int digitValue(char ch, unsigned base) {
  int value = -1;
  if (ch >= '0' && ch <= '9') value = ch - '0';
  if (ch >= 'a' && ch <= 'z') value = ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'Z') value = ch - 'A' + 10;
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// One or more digits of `base`, summed from the right with running powers, modulo 2^32.
std::optional<std::uint64_t> digitsValue(std::string_view digits, unsigned base) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t sum = 0;
  std::uint64_t power = 1;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int digit = digitValue(digits[i], base);
    if (digit < 0) return std::nullopt;
    sum = (sum + static_cast<std::uint64_t>(digit) * power) & kMask;
    power = (power * base) & kMask;
  }
  return sum;
}

std::uint64_t multiply(std::uint64_t a, std::uint64_t b) { return (a * b) & kMask; }

// 10 to the power of the decimal number `digits`, modulo 2^32, by taking each further digit d
// as p -> p^10 * 10^d.
std::uint64_t tenToThe(std::string_view digits) {
  std::uint64_t power = 1;
  for (const char ch : digits) {
    std::uint64_t tenth = 1;
    for (int i = 0; i < 10; ++i) tenth = multiply(tenth, power);
    power = tenth;
    for (int i = 0; i < ch - '0'; ++i) power = multiply(power, 10);
  }
  return power;
}

std::optional<std::uint64_t> unsignedValue(std::string_view form) {
  const std::string_view prefix = form.substr(0, 2);
  if (prefix == "0x" || prefix == "0X") return digitsValue(form.substr(2), 16);
  if (prefix == "0o" || prefix == "0O") return digitsValue(form.substr(2), 8);
  const std::size_t e = form.find_first_of("eE");
  if (e == std::string_view::npos) return digitsValue(form, 10);
  const auto mantissa = digitsValue(form.substr(0, e), 10);
  std::string_view exponent = form.substr(e + 1);
  const char sign = exponent.empty() ? ' ' : exponent[0];
  if (sign == '+' || sign == '-') exponent.remove_prefix(1);
  if (!mantissa || !digitsValue(exponent, 10)) return std::nullopt;
  if (sign == '-' && exponent.find_first_not_of('0') != std::string_view::npos) {
    return std::nullopt;
  }
  return multiply(*mantissa, tenToThe(exponent));
}

std::optional<std::int32_t> slowRead(std::string_view token) {
  while (token.size() >= 2 && token.front() == '(' && token.back() == ')') {
    token = token.substr(1, token.size() - 2);
  }
  const bool negative = token.starts_with('-');
  if (negative) token.remove_prefix(1);
  auto value = unsignedValue(token);
  if (!value) return std::nullopt;
  if (negative) value = (std::uint64_t{1} << 32) - *value;
  // The value's low 32 bits, read as two's complement.
  const auto low = static_cast<std::uint32_t>(*value & kMask);
  return low < 0x80000000U
             ? static_cast<std::int32_t>(low)
             : static_cast<std::int32_t>(static_cast<std::int64_t>(low) - (1LL << 32));
}

// --- The generator ---

// A digit of `base` mostly, else a character that tends to sit near numbers.
char digitFor(FuzzData& fuzz, unsigned base) {
  constexpr std::string_view kNear = "89aAfFgGxXoOeE+-().,_ \x80";
  const std::uint8_t choice = fuzz.byte();
  if (choice >= 240) return kNear[choice % kNear.size()];
  const unsigned value = choice % base;
  if (value < 10) return static_cast<char>('0' + value);
  return static_cast<char>(((choice & 0x80) != 0 ? 'A' : 'a') + value - 10);
}

void appendDigits(FuzzData& fuzz, std::string& token, unsigned base) {
  const std::uint8_t count = fuzz.byte();
  // Mostly short, sometimes long enough to wrap around many times, sometimes none.
  const unsigned length = count < 200 ? count % 12 : count % 64 * 4;
  for (unsigned i = 0; i < length; ++i) token += digitFor(fuzz, base);
}

std::string generateToken(FuzzData& fuzz) {
  const std::uint8_t shape = fuzz.byte();
  if (shape % 16 == 0) return std::string(fuzz.rest());

  std::string token;
  const std::uint8_t nesting = fuzz.byte();
  const unsigned open = nesting < 192 ? nesting % 3 : nesting % 64;
  token.append(open, '(');
  const std::uint8_t sign = fuzz.byte();
  if (sign % 3 == 0) token += '-';
  if (sign == 255) token += '-';
  if (sign == 254) token += '+';
  switch ((shape >> 4) % 4) {
    case 0:
      appendDigits(fuzz, token, 10);
      break;
    case 1:
      token += (shape & 1) != 0 ? "0x" : "0X";
      appendDigits(fuzz, token, 16);
      break;
    case 2:
      token += (shape & 1) != 0 ? "0o" : "0O";
      appendDigits(fuzz, token, 8);
      break;
    case 3: {
      appendDigits(fuzz, token, 10);
      token += (shape & 1) != 0 ? 'e' : 'E';
      const std::uint8_t exponentSign = fuzz.byte();
      if (exponentSign % 3 == 1) token += '+';
      if (exponentSign % 3 == 2) token += '-';
      appendDigits(fuzz, token, 10);
      break;
    }
  }
  const std::uint8_t closing = fuzz.byte();
  std::size_t close = open;
  if (closing == 255) ++close;
  if (closing == 254 && close > 0) --close;
  token.append(close, ')');

  // The remaining bytes, in pairs, edit the token: a position and a byte to put there.
  while (!fuzz.empty()) {
    const std::size_t at = fuzz.byte() % (token.size() + 1);
    const std::uint8_t edit = fuzz.byte();
    if (edit < 0x60 && at < token.size()) {
      token.erase(at, 1);
    } else {
      token.insert(at, 1, static_cast<char>(edit));
    }
  }
  return token;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzData fuzz(data, size);
  const std::string token = generateToken(fuzz);
  std::optional<std::int32_t> fast;
  try {
    fast = frontend::readInt(token);
  } catch (const frontend::NoParse& failure) {
    fuzzing::check(std::string_view(failure.what()) == "Prelude.read: no parse",
                   "wrong no-parse message", failure.what());
  }
  const std::optional<std::int32_t> slow = slowRead(token);
  if (fast != slow) {
    std::string detail = "token \"";
    detail += token;
    detail += "\": readInt ";
    detail += fast ? std::to_string(*fast) : "rejects";
    detail += ", slow reader ";
    detail += slow ? std::to_string(*slow) : "rejects";
    fuzzing::fail("readInt disagrees", detail);
  }
  // The scanner that reads a token cut into pieces, fed one byte at a time: the same verdict,
  // and once it says no, no byte after may change that.
  frontend::TokenScanner scanner;
  bool possible = true;
  for (std::size_t at = 0; at < token.size(); ++at) {
    const bool more = scanner.feed(std::string_view(token).substr(at, 1));
    if (more && !possible) fuzzing::fail("TokenScanner takes back a no", "token \"" + token + "\"");
    possible = more;
  }
  std::int32_t scanned = 0;
  const bool scannedNumber = scanner.finish(scanned);
  if (scannedNumber != slow.has_value() || (slow && scanned != *slow) ||
      (scannedNumber && !possible)) {
    fuzzing::fail("TokenScanner disagrees with readInt", "token \"" + token + "\"");
  }
  // As a line of its own (when it is not empty and holds no separator), the token gives one
  // line of clues.
  const bool oneToken =
      !token.empty() &&
      token.find_first_of(std::string_view(",\t\n\v\f\r ", 7)) == std::string::npos &&
      std::all_of(token.begin(), token.end(),
                  [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  if (oneToken) {
    std::optional<nonogram::Clues> clues;
    try {
      clues = frontend::parseClues(token);
    } catch (const frontend::NoParse&) {
    }
    nonogram::Clues expected;
    if (slow && *slow != 0) expected.add(*slow);
    expected.endLine();
    if (clues.has_value() != slow.has_value() || (clues && *clues != expected)) {
      fuzzing::fail("parseClues disagrees with readInt", "token \"" + token + "\"");
    }
  }
  return 0;
}
