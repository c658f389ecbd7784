// Reading the clue text: pieces, tokens and numbers.
#include "frontend/Parse.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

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

// readInt without the failure: false for a token that is not an integer.
bool tryReadInt(std::string_view token, std::int32_t& number) {
  // Parentheses nest without limit: count them instead of descending into them.
  std::size_t open = 0;
  while (open < token.size() && token[open] == '(') ++open;
  std::size_t end = token.size();
  std::size_t close = 0;
  while (end > open && token[end - 1] == ')') {
    --end;
    ++close;
  }
  if (open != close) return false;
  std::string_view form = token.substr(open, end - open);
  const bool negative = !form.empty() && form[0] == '-';
  if (negative) form.remove_prefix(1);
  std::uint32_t value = 0;
  if (!readUnsigned(form, value)) return false;
  if (negative) value = 0U - value;
  number = static_cast<std::int32_t>(value);  // two's-complement wrap-around
  return true;
}

}  // namespace

bool TokenScanner::feed(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  // Each case reads what its phase allows and moves on, or stops at the end of the bytes.
  while (at < end) {
    const char ch = *at;
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(ch)) - '0';
    switch (phase_) {
      case Phase::Open:
        if (ch == '(') {
          ++open_;
          ++at;
          continue;
        }
        if (ch == '-') {
          negative_ = true;
          phase_ = Phase::Minus;
          ++at;
          continue;
        }
        [[fallthrough]];
      case Phase::Minus:
        if (digit >= 10) break;
        value_ = digit;
        phase_ = digit == 0 ? Phase::Zero : Phase::Decimal;
        ++at;
        continue;
      case Phase::Zero:
        if (ch == 'x' || ch == 'X' || ch == 'o' || ch == 'O') {
          base_ = ch == 'x' || ch == 'X' ? 16 : 8;
          phase_ = Phase::Prefix;
          ++at;
          continue;
        }
        phase_ = Phase::Decimal;
        [[fallthrough]];
      case Phase::Decimal: {
        std::uint32_t value = value_;
        while (at < end &&
               (static_cast<std::uint32_t>(static_cast<unsigned char>(*at)) - '0') < 10) {
          value = value * 10 + static_cast<std::uint32_t>(*at - '0');
          ++at;
        }
        value_ = value;
        if (at == end) continue;
        if (*at == 'e' || *at == 'E') {
          phase_ = Phase::Exponent;
          ++at;
          continue;
        }
        if (*at != ')') break;
        phase_ = Phase::Close;
        continue;
      }
      case Phase::Prefix:
      case Phase::BaseDigits: {
        std::uint32_t hex = 16;
        if (digit < 10) {
          hex = digit;
        } else if (ch >= 'a' && ch <= 'f') {
          hex = static_cast<std::uint32_t>(ch - 'a' + 10);
        } else if (ch >= 'A' && ch <= 'F') {
          hex = static_cast<std::uint32_t>(ch - 'A' + 10);
        }
        if (hex < base_) {
          value_ = value_ * base_ + hex;
          phase_ = Phase::BaseDigits;
          ++at;
          continue;
        }
        if (phase_ == Phase::Prefix || ch != ')') break;
        phase_ = Phase::Close;
        continue;
      }
      case Phase::Exponent:
        if (ch == '+' || ch == '-') {
          exponentNegative_ = ch == '-';
          phase_ = Phase::ExponentSign;
          ++at;
          continue;
        }
        [[fallthrough]];
      case Phase::ExponentSign:
      case Phase::ExponentDigits:
        if (digit < 10) {
          // A negative exponent is allowed only as long as it is 0.
          if (exponentNegative_ && digit != 0) break;
          constexpr std::uint32_t kVanishing = 32;
          exponent_ = std::min(kVanishing, exponent_ * 10 + digit);
          phase_ = Phase::ExponentDigits;
          ++at;
          continue;
        }
        if (phase_ != Phase::ExponentDigits || ch != ')') break;
        phase_ = Phase::Close;
        continue;
      case Phase::Close:
        if (ch != ')' || close_ == open_) break;
        ++close_;
        ++at;
        continue;
      case Phase::Bad:
        return false;
    }
    phase_ = Phase::Bad;
    return false;
  }
  return phase_ != Phase::Bad;
}

bool TokenScanner::finish(std::int32_t& number) const {
  switch (phase_) {
    case Phase::Zero:
    case Phase::Decimal:
    case Phase::BaseDigits:
    case Phase::ExponentDigits:
    case Phase::Close:
      break;
    default:
      return false;
  }
  if (close_ != open_) return false;
  std::uint32_t value = value_;
  if (exponent_ >= 32) value = 0;
  for (std::uint32_t i = 0; i < exponent_ && value != 0; ++i) value *= 10;
  if (negative_) value = 0U - value;
  number = static_cast<std::int32_t>(value);  // two's-complement wrap-around
  return true;
}

std::int32_t readInt(std::string_view token) {
  std::int32_t number = 0;
  if (!tryReadInt(token, number)) throw NoParse();
  return number;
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

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The character at `at`, read as nextChar reads it; returns its size in bytes.
std::size_t charAt(const char* at, const char* end, char32_t& c) {
  std::size_t size = 0;
  c = nextChar(std::string_view(at, static_cast<std::size_t>(end - at)), size);
  return size;
}

// Whether the character at `at` ends a token: a comma or white space.
bool endsToken(const char* at, const char* end) {
  const auto byte = static_cast<unsigned char>(*at);
  if (byte < 0x80) return byte == ',' || isAsciiWhiteSpace(byte);
  char32_t c = 0;
  charAt(at, end, c);
  return isWhiteSpace(c);
}

// The end of the token that runs through `at`: its first comma or white space, or `end`.
const char* tokenEnd(const char* at, const char* end) {
  while (at < end) {
    const auto byte = static_cast<unsigned char>(*at);
    if (byte < 0x80) {
      if (byte == ',' || isAsciiWhiteSpace(byte)) return at;
      ++at;
      continue;
    }
    char32_t c = 0;
    const std::size_t size = charAt(at, end, c);
    if (isWhiteSpace(c)) return at;
    at += size;
  }
  return at;
}

// The eight bytes at `at` as a number, the first byte lowest.
std::uint64_t loadLittle64(const char* at) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, at, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(at[i]);
  }
  return word;
}

// Eight bytes that are four times a digit and a blank, taken as loadLittle64 gives them and
// XOR-ed with kDigitBlankPairs, have a value of 0 to 9 in each even byte and 0 in each odd
// one. Adding 6 to a byte of at most 0x0F carries into its bit 4 exactly when it is above 9,
// and never into the next byte.
constexpr std::uint64_t kDigitBlankPairs = 0x2030203020302030;
constexpr std::uint64_t kSixes = 0x0006000600060006;
constexpr std::uint64_t kNotLowDigits = 0xFFF0FFF0FFF0FFF0;
// Taken as four 16-bit lanes, those have a lane of 0 exactly when subtracting 1 from each lane
// borrows from the next lane (a borrow only goes on from a lane of 0).
constexpr std::uint64_t kLaneOnes = 0x0001000100010001;

// A word of eight bytes (XOR-ed as above) with a bit set in each lane that is not a digit from
// 1 to 9 and a blank, and maybe in lanes above that: the lowest lane with a bit set is the first
// such lane. Below it no lane has a bit in kNotLowDigits, nor borrows; a lane of 0 borrows and
// sets its top bit.
std::uint64_t notNonZeroPairs(std::uint64_t pairs) {
  return (pairs | (pairs + kSixes) | (pairs - kLaneOnes)) & kNotLowDigits;
}

// Writes the values of the eight digit-blank pairs at `at` to out[0] to out[7], each the low
// four bits of its digit: a loop that compilers make a few vector instructions, the pairs taken
// as 16-bit numbers.
void writeLoneDigits(const char* at, std::int32_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t pairs[8];
    std::memcpy(pairs, at, sizeof pairs);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::int32_t>(pairs[i] & 0x0F);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::int32_t>(at[2 * i] & 0x0F);
  }
}

// Reads lone digits from 1 to 9, each followed by a blank, eight at a time while at least 16
// bytes are left before `stop`: all eight values go to `out`, and those before the first other
// token are kept, `out` moved past them; a token of two digits there is read too. The byte
// after a run of digits before `stop` can be read, as before takePlain's `safeEnd`. Returns
// where the text goes on, which may be just past `stop`.
const char* takeLoneDigits(const char* at, const char* const stop, std::int32_t*& out) {
  std::int32_t* to = out;
  while (stop - at >= 16) {
    const std::uint64_t pairs = loadLittle64(at) ^ kDigitBlankPairs;
    const std::uint64_t more = loadLittle64(at + 8) ^ kDigitBlankPairs;
    writeLoneDigits(at, to);
    const std::uint64_t stops = notNonZeroPairs(pairs);
    const std::uint64_t moreStops = notNonZeroPairs(more);
    if ((stops | moreStops) != 0) {
      const auto kept = static_cast<std::size_t>(stops != 0 ? std::countr_zero(stops) / 16
                                                            : 4 + std::countr_zero(moreStops) / 16);
      to += kept;
      at += 2 * kept;
      // Two digits and a blank, the next commonest token, are read here too. The digits are
      // among the 16 bytes looked at, and the byte after a run of digits can be read.
      const auto tens = static_cast<std::uint32_t>(static_cast<unsigned char>(at[0])) - '0';
      const auto ones = static_cast<std::uint32_t>(static_cast<unsigned char>(at[1])) - '0';
      if (tens >= 10 || ones >= 10 || at[2] != ' ') break;
      const std::uint32_t value = tens * 10 + ones;
      *to = static_cast<std::int32_t>(value);
      to += value != 0;
      at += 3;
      continue;
    }
    to += 8;
    at += 16;
  }
  out = to;
  return at;
}

// About one check per 64 KiB of text, however the text is cut into pieces and tokens.
constexpr std::size_t kCheckEvery = 1 << 16;

}  // namespace

void ClueReader::endToken(std::int32_t value) {
  if (value != 0) clues_.add(value);
}

void ClueReader::appendValues(const std::int32_t* first, std::size_t count) {
  clues_.append({first, count});
}

void ClueReader::reserveFor(std::size_t bytes) {
  // A value takes a digit and, unless it ends the line, a separator. Beyond a bound the values
  // grow as they come, so that a huge input of few values asks for no huge room.
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 24;
  clues_.reserve(std::min(bytes / 2 + 1, kMostAtOnce));
}

void ClueReader::take(std::string_view text) {
  while (!text.empty()) {
    // Slices end between characters, so that each is read on its own.
    std::size_t size = text.size();
    if (size > kCheckEvery) {
      size = kCheckEvery;
      while (size > kCheckEvery - 4 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
        --size;
      }
    }
    if (checkpoint_ && sinceCheck_ == 0) checkpoint_();
    sinceCheck_ += size;
    if (sinceCheck_ >= kCheckEvery) sinceCheck_ = 0;
    takeSlice(text.data(), text.data() + size);
    text.remove_prefix(size);
  }
}

void ClueReader::cutOff(const char* start, const char* end) {
  token_ = TokenScanner();
  state_ = token_.feed(std::string_view(start, static_cast<std::size_t>(end - start)))
               ? State::InToken
               : State::Failed;
}

// Finishes the token that the previous slice cut off; returns where the slice goes on.
const char* ClueReader::resumeToken(const char* at, const char* end) {
  const char* const tokenStop = tokenEnd(at, end);
  if (!token_.feed(std::string_view(at, static_cast<std::size_t>(tokenStop - at)))) {
    state_ = State::Failed;
    return end;
  }
  if (tokenStop == end) return end;
  std::int32_t number = 0;
  if (!token_.finish(number)) {
    state_ = State::Failed;
    return end;
  }
  state_ = State::Between;
  endToken(number);
  return tokenStop;
}

// The common text, runs of plain decimal digits between blanks and commas, read without a call
// or a decoding per character: a token's value is gathered as its digits are scanned (modulo
// 2^32, as readInt reads them), values go to a small batch without a branch for zeros, and the
// batch joins the clues at a comma or when full. A run of digits needs no check for the end of
// the text, since `safeEnd` stands just after a byte that is not a digit. Anything else
// (another separator, another form of number, a byte not of ASCII) is left to takeOne, from
// the start of its token. Measured on noise 1000 x 1000: 51 -> 6.5 instructions per input byte
// (47.6 M -> 6.0 M) against reading every token through takeOne; the eight digit-blank pairs of
// takeLoneDigits are the commonest text of pictures' clues.
const char* ClueReader::takePlain(const char* at, const char* const safeEnd) {
  // Tokens start at least two bytes apart, a separator between them, so a stretch of 2 kBatch
  // bytes fills at most one batch, the eight values that takeLoneDigits writes ahead included:
  // it writes them when 16 bytes or more are left, to at most 8 fewer than half the bytes read.
  constexpr std::size_t kBatch = 1024;
  std::int32_t batch[kBatch];
  while (at < safeEnd) {
    const char* const stop =
        static_cast<std::size_t>(safeEnd - at) > 2 * kBatch ? at + 2 * kBatch : safeEnd;
    std::size_t count = 0;
    bool unusual = false;
    while (at < stop) {
      if (*at == ',') {
        // Commas in a row, the lines between them empty.
        appendValues(batch, count);
        count = 0;
        do {
          clues_.endLine();
          ++at;
        } while (at < stop && *at == ',');
        continue;
      }
      {
        std::int32_t* to = batch + count;
        at = takeLoneDigits(at, stop, to);
        count = static_cast<std::size_t>(to - batch);
      }
      if (at == stop) break;
      auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(*at)) - '0';
      if (digit < 10) {
        // A lone digit and a blank, the commonest token of all, first. The byte after a digit
        // is before safeEnd.
        if (at[1] == ' ') {
          batch[count] = static_cast<std::int32_t>(digit);
          count += digit != 0;
          at += 2;
          continue;
        }
        const char* const start = at;
        std::uint32_t value = digit;
        while ((digit = static_cast<std::uint32_t>(static_cast<unsigned char>(*++at)) - '0') < 10) {
          value = value * 10 + digit;
        }
        batch[count] = static_cast<std::int32_t>(value);  // two's-complement wrap-around
        if (*at == ' ') {
          count += value != 0;
          ++at;
          continue;
        }
        if (*at == ',') {
          count += value != 0;
          continue;
        }
        at = start;
        unusual = true;
        break;
      }
      if (*at == ' ') {
        ++at;
        continue;
      }
      unusual = true;
      break;
    }
    appendValues(batch, count);
    if (unusual) break;
  }
  return at;
}

// Reads one separator or one token at `at`, the careful way; returns where the slice goes on,
// its end when the token runs into it or fails.
const char* ClueReader::takeOne(const char* at, const char* const end) {
  const auto byte = static_cast<unsigned char>(*at);
  if (byte == ',') {
    clues_.endLine();
    return at + 1;
  }
  if (isAsciiWhiteSpace(byte)) return at + 1;
  if (byte >= 0x80) {
    char32_t c = 0;
    const std::size_t size = charAt(at, end, c);
    if (isWhiteSpace(c)) return at + size;
  }
  // A token. Plain decimal digits are read as they are scanned; every other token goes to
  // readInt whole.
  const char* const start = at;
  std::uint32_t value = 0;
  while (at < end && isDigit(*at)) {
    value = value * 10 + static_cast<std::uint32_t>(*at - '0');
    ++at;
  }
  if (at > start && at < end && endsToken(at, end)) {
    endToken(static_cast<std::int32_t>(value));  // two's-complement wrap-around
    return at;
  }
  at = tokenEnd(at, end);
  if (at == end) {
    cutOff(start, end);
    return end;
  }
  std::int32_t number = 0;
  if (!tryReadInt(std::string_view(start, static_cast<std::size_t>(at - start)), number)) {
    state_ = State::Failed;
    return end;
  }
  endToken(number);
  return at;
}

void ClueReader::takeSlice(const char* at, const char* end) {
  if (state_ == State::InToken) at = resumeToken(at, end);
  // Every run of digits that starts before safeEnd ends before it.
  const char* safeEnd = end;
  while (safeEnd > at && isDigit(safeEnd[-1])) --safeEnd;
  while (at < end && state_ == State::Between) {
    at = takePlain(at, safeEnd);
    if (at < end) at = takeOne(at, end);
  }
}

nonogram::Clues ClueReader::finish() {
  if (state_ == State::InToken) {
    std::int32_t number = 0;
    state_ = token_.finish(number) ? State::Between : State::Failed;
    if (state_ == State::Between) endToken(number);
  }
  if (state_ == State::Failed) throw NoParse();
  clues_.endLine();
  return std::move(clues_);
}

nonogram::Clues parseClues(std::string_view line, const nonogram::Checkpoint& checkpoint) {
  ClueReader reader(checkpoint);
  reader.take(line);
  return reader.finish();
}

}  // namespace frontend
