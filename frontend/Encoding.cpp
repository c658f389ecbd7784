// Decoding and encoding the standard streams' bytes, per code page.
#include "frontend/Encoding.h"

namespace frontend {
namespace {

// Turns a stream's bytes into code points one character at a time, and ASCII text or single code
// points back into bytes. forCodePage picks a kind, with a table for a single-byte page, and the
// other methods of Encoding branch on that kind. No decoding state is kept between calls: a
// character cut off by the end of the bytes gives NeedMore, and the caller decodes again from the
// same first byte once more have come. encodeUtf8 and appendUtf8 work without an Encoding.
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// UTF-8 with the plainly malformed forms rejected: stray continuation bytes, overlong forms,
// surrogates and code points above U+10FFFF.
Encoding::Step decodeUtf8(std::string_view bytes, char32_t& c, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    c = lead;
    length = 1;
    return Encoding::Step::Done;
  }
  std::size_t size = 0;
  // These bounds apply to the second byte only, and four leads narrow them. After E0 a second byte
  // below A0 would be overlong, after ED one above 9F would be a surrogate, after F0 one below 90
  // would be overlong, and after F4 one above 8F would pass U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Encoding::Step::Invalid;
  }
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for sizes 2, 3 and 4. For E2 82
  // AC the value goes 0x2, 0x82, 0x20AC.
  char32_t value = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    // Tested inside the loop so that a bad byte already present wins over a short input: E0 80 is
    // Invalid at once, E0 A0 is NeedMore.
    if (i >= bytes.size()) return Encoding::Step::NeedMore;
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < low || byte > high) return Encoding::Step::Invalid;
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (byte & 0x3F);
  }
  c = value;
  length = size;
  return Encoding::Step::Done;
}

char32_t unit16(std::string_view bytes, std::size_t at, bool bigEndian) {
  const auto first = static_cast<unsigned char>(bytes[at]);
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  return bigEndian ? (char32_t{first} << 8) | second : (char32_t{second} << 8) | first;
}

Encoding::Step decodeUtf16(std::string_view bytes, bool bigEndian, char32_t& c,
                           std::size_t& length) {
  if (bytes.size() < 2) return Encoding::Step::NeedMore;
  const char32_t first = unit16(bytes, 0, bigEndian);
  if (!isSurrogate(first)) {
    c = first;
    length = 2;
    return Encoding::Step::Done;
  }
  if (first >= 0xDC00) return Encoding::Step::Invalid;  // a low surrogate cannot lead
  if (bytes.size() < 4) return Encoding::Step::NeedMore;
  const char32_t second = unit16(bytes, 2, bigEndian);
  if (second < 0xDC00 || second > 0xDFFF) return Encoding::Step::Invalid;
  // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  c = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  length = 4;
  return Encoding::Step::Done;
}

Encoding::Step decodeUtf32(std::string_view bytes, bool bigEndian, char32_t& c,
                           std::size_t& length) {
  if (bytes.size() < 4) return Encoding::Step::NeedMore;
  char32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Takes the most significant byte first in either order, so the shift below serves both.
    const auto byte = static_cast<unsigned char>(bytes[bigEndian ? i : 3 - i]);
    value = (value << 8) | byte;
  }
  if (value > kLastCodePoint || isSurrogate(value)) return Encoding::Step::Invalid;
  c = value;
  length = 4;
  return Encoding::Step::Done;
}

}  // namespace

Encoding Encoding::forCodePage(unsigned codePage) {
  Encoding encoding;
  switch (codePage) {
    case 65001:
      encoding.kind_ = Kind::Utf8;
      return encoding;
    case 1200:
      encoding.kind_ = Kind::Utf16Le;
      return encoding;
    case 1201:
      encoding.kind_ = Kind::Utf16Be;
      return encoding;
    case 12000:
      encoding.kind_ = Kind::Utf32Le;
      return encoding;
    case 12001:
      encoding.kind_ = Kind::Utf32Be;
      return encoding;
    default:
      break;
  }
  // A page found in no table leaves kind_ at its initial Latin1 and table_ null.
  for (std::size_t i = 0; i < kCodePageTableCount; ++i) {
    if (kCodePageTables[i].codePage == codePage) {
      encoding.kind_ = Kind::Table;
      encoding.table_ = &kCodePageTables[i];
      return encoding;
    }
  }
  return encoding;  // ISO 8859-1
}

// `bytes` must hold at least one byte, since the UTF-8, table and ISO 8859-1 paths read bytes[0]
// unchecked. `c` and `length` are set only on Done.
Encoding::Step Encoding::decode(std::string_view bytes, char32_t& c, std::size_t& length) const {
  switch (kind_) {
    case Kind::Utf8:
      return decodeUtf8(bytes, c, length);
    case Kind::Utf16Le:
    case Kind::Utf16Be:
      return decodeUtf16(bytes, kind_ == Kind::Utf16Be, c, length);
    case Kind::Utf32Le:
    case Kind::Utf32Be:
      return decodeUtf32(bytes, kind_ == Kind::Utf32Be, c, length);
    case Kind::Table: {
      const std::uint16_t character = table_->characters[static_cast<unsigned char>(bytes[0])];
      if (character == kUndefinedByte) return Step::Invalid;
      c = character;
      length = 1;
      return Step::Done;
    }
    case Kind::Latin1:
      break;
  }
  // Each byte is its own code point here, so nothing is Invalid. The cast keeps a byte such as
  // 0xE9 from turning negative where char is signed.
  c = static_cast<unsigned char>(bytes[0]);
  length = 1;
  return Step::Done;
}

const char* Encoding::invalidDescription() const {
  switch (kind_) {
    case Kind::Utf8:
      return "invalid UTF-8 byte sequence";
    case Kind::Utf16Le:
    case Kind::Utf16Be:
      return "invalid UTF-16 byte sequence";
    case Kind::Utf32Le:
    case Kind::Utf32Be:
      return "invalid UTF-32 byte sequence";
    case Kind::Table:
    case Kind::Latin1:
      break;
  }
  return "invalid code page byte sequence";
}

bool Encoding::asciiIsIdentity() const {
  if (kind_ == Kind::Utf8 || kind_ == Kind::Latin1) return true;
  if (kind_ != Kind::Table) return false;
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    if (table_->characters[byte] != byte) return false;
  }
  return true;
}

std::string Encoding::encodeAscii(std::string_view text) const {
  // Past this return the kind is UTF-16, UTF-32 or Table, so the default case below can rely on
  // table_ being set.
  if (asciiIsIdentity()) return std::string(text);
  std::string bytes;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (kind_) {
      case Kind::Utf16Le:
        bytes += {static_cast<char>(c), '\0'};
        break;
      case Kind::Utf16Be:
        bytes += {'\0', static_cast<char>(c)};
        break;
      case Kind::Utf32Le:
        bytes += {static_cast<char>(c), '\0', '\0', '\0'};
        break;
      case Kind::Utf32Be:
        bytes += {'\0', '\0', '\0', static_cast<char>(c)};
        break;
      default: {
        // A table that moves ASCII elsewhere (EBCDIC): find the byte for the character.
        unsigned byte = 0;
        while (byte < 256 && table_->characters[byte] != c) ++byte;
        bytes += static_cast<char>(byte < 256 ? byte : '?');
        break;
      }
    }
  }
  return bytes;
}

// `bytes` needs room for four, and no terminator is written. The bounds are where 7, 11 and 16
// payload bits run out. Surrogates and values above U+10FFFF are not checked for, so `c` should be
// a valid code point.
std::size_t encodeUtf8(char32_t c, char* bytes) {
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (c >> 18));
  bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

void appendUtf8(std::string& text, char32_t c) {
  char bytes[4];
  text.append(bytes, encodeUtf8(c, bytes));
}

}  // namespace frontend
