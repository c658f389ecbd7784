// The text encodings by code page number.
#include "frontend/Encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/Printable.h"

namespace {

using namespace std::string_literals;
using frontend::Encoding;
using testtext::printable;

// The code pages decoded and encoded by a table of their own.
const std::vector<unsigned> kTableCodePages = {
    37,  437, 500, 737, 775,  850,  852,  855,  857,  860,  861,  862,  863,  864, 865,
    866, 869, 874, 875, 1026, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

// The first character of `bytes` as "U+XXXX/LENGTH", or "more" or "invalid: DESCRIPTION".
std::string decodeOutcome(unsigned codePage, std::string_view bytes) {
  const Encoding encoding = Encoding::forCodePage(codePage);
  char32_t c = 0;
  std::size_t length = 0;
  // Only Done fills in a character and length worth printing. Invalid leaves the switch, and its
  // text is built below from the encoding's own description.
  switch (encoding.decode(bytes, c, length)) {
    case Encoding::Step::Done: {
      char text[32];
      // At least four hex digits, more where needed: U+0041 but U+10FFFF. The number after the
      // slash is the count of bytes used, not the count given.
      std::snprintf(text, sizeof text, "U+%04X/%zu", static_cast<unsigned>(c), length);
      return text;
    }
    case Encoding::Step::NeedMore:
      return "more";
    case Encoding::Step::Invalid:
      break;
  }
  std::string text = "invalid: ";
  text += encoding.invalidDescription();
  return text;
}

// Complete outcomes as decodeOutcome spells them. Comparing the description too shows that a code
// page reached the right family of encodings.
const std::string kMore = "more";
const std::string kInvalidUtf8 = "invalid: invalid UTF-8 byte sequence";
const std::string kInvalidUtf16 = "invalid: invalid UTF-16 byte sequence";
const std::string kInvalidUtf32 = "invalid: invalid UTF-32 byte sequence";
const std::string kInvalidByte = "invalid: invalid code page byte sequence";

TEST(Encoding, DecodesTheFirstCharacterByCodePage) {
  struct Case {
    unsigned codePage;
    // A std::string, because many cases contain zero bytes. Literals with a zero need the s
    // suffix: without it "\x00\xD8" would end at its first byte and become an empty string.
    std::string bytes;
    std::string expected;
  };
  // Some inputs carry extra bytes to show that only the first character is read: 7F FF gives
  // length 1 although FF is invalid. In UTF-16, 3D D8 00 DE is the pair D83D DE00, and 0x10000 +
  // (0x3D << 10) + 0x200 = 0x1F600. A hex escape takes in every hex digit that follows it, so a
  // letter A after one is written \x41.
  const std::vector<Case> cases = {
      // UTF-8: the ends of every sequence length and of the ranges left out.
      {65001, "\x00"s, "U+0000/1"},
      {65001, "\x7F\xFF", "U+007F/1"},
      {65001, "\xC2\x80", "U+0080/2"},
      {65001, "\xDF\xBF", "U+07FF/2"},
      {65001, "\xE0\xA0\x80", "U+0800/3"},
      {65001, "\xED\x9F\xBF", "U+D7FF/3"},
      {65001, "\xEE\x80\x80", "U+E000/3"},
      {65001, "\xEF\xBF\xBF", "U+FFFF/3"},
      {65001, "\xF0\x90\x80\x80", "U+10000/4"},
      {65001, "\xF4\x8F\xBF\xBF\x80", "U+10FFFF/4"},
      // UTF-8: stray continuation bytes, bytes that never lead, overlong forms, surrogates,
      // code points above U+10FFFF, a lead byte followed by a non-continuation byte.
      {65001, "\x80", kInvalidUtf8},
      {65001, "\xBF\x41", kInvalidUtf8},
      {65001, "\xC0\x80", kInvalidUtf8},
      {65001, "\xC1\xBF", kInvalidUtf8},
      {65001, "\xE0\x9F\xBF", kInvalidUtf8},
      {65001, "\xF0\x8F\xBF\xBF", kInvalidUtf8},
      {65001, "\xED\xA0\x80", kInvalidUtf8},
      {65001, "\xED\xBF\xBF", kInvalidUtf8},
      {65001, "\xF4\x90\x80\x80", kInvalidUtf8},
      {65001, "\xF5\x80\x80\x80", kInvalidUtf8},
      {65001, "\xF8\x88\x80\x80\x80", kInvalidUtf8},
      {65001, "\xFE", kInvalidUtf8},
      {65001, "\xFF", kInvalidUtf8},
      {65001, "\xC2\x41", kInvalidUtf8},
      {65001, "\xE3\x80\xC0", kInvalidUtf8},
      {65001, "\xF0\x9F\x98\x41", kInvalidUtf8},
      // UTF-8: a sequence cut short waits for more, unless its bytes so far are already wrong.
      {65001, "\xC2", kMore},
      {65001, "\xE3", kMore},
      {65001, "\xE3\x80", kMore},
      {65001, "\xF0\x9F", kMore},
      {65001, "\xF4\x8F\xBF", kMore},
      {65001, "\xE0\x80", kInvalidUtf8},
      {65001, "\xED\xA0", kInvalidUtf8},
      {65001, "\xF4\x90", kInvalidUtf8},
      {65001, "\xE3\x41", kInvalidUtf8},
      // UTF-16 little-endian.
      {1200, "A\0"s, "U+0041/2"},
      {1200, "\xAC\x20", "U+20AC/2"},
      {1200, "\xFF\xD7", "U+D7FF/2"},
      {1200, "\x00\xE0"s, "U+E000/2"},
      {1200, "\xFF\xFF", "U+FFFF/2"},
      {1200, "\x00\xD8\x00\xDC"s, "U+10000/4"},
      {1200, "\x3D\xD8\x00\xDE"s, "U+1F600/4"},
      {1200, "\xFF\xDB\xFF\xDF", "U+10FFFF/4"},
      {1200, "\x00\xDC"s, kInvalidUtf16},
      {1200, "\xFF\xDF\x00\xD8"s, kInvalidUtf16},
      {1200, "\x00\xD8\x41\x00"s, kInvalidUtf16},
      {1200, "\x00\xD8\x00\xD8"s, kInvalidUtf16},
      {1200, "\x00\xD8\x00\xE0"s, kInvalidUtf16},
      {1200, "A", kMore},
      {1200, "\x00\xD8"s, kMore},
      {1200, "\x00\xD8\x00"s, kMore},
      // UTF-16 big-endian.
      {1201, "\0A"s, "U+0041/2"},
      {1201, "\x20\xAC", "U+20AC/2"},
      {1201, "\xD8\x3D\xDE\x00"s, "U+1F600/4"},
      {1201, "\xDB\xFF\xDF\xFF", "U+10FFFF/4"},
      {1201, "\xDC\x00"s, kInvalidUtf16},
      {1201, "\xD8\x00\x00\x41"s, kInvalidUtf16},
      {1201, "\0"s, kMore},
      {1201, "\xD8\x00"s, kMore},
      {1201, "\xD8\x00\xDC"s, kMore},
      // UTF-32 little-endian.
      {12000, "A\0\0\0"s, "U+0041/4"},
      {12000, "\x00\xF6\x01\x00"s, "U+1F600/4"},
      {12000, "\xFF\xFF\x10\x00"s, "U+10FFFF/4"},
      {12000, "\xFF\xD7\x00\x00"s, "U+D7FF/4"},
      {12000, "\x00\x00\x11\x00"s, kInvalidUtf32},
      {12000, "\x00\x00\x00\x80"s, kInvalidUtf32},
      {12000, "\x00\xD8\x00\x00"s, kInvalidUtf32},
      {12000, "\xFF\xDF\x00\x00"s, kInvalidUtf32},
      {12000, "A", kMore},
      {12000, "A\0\0"s, kMore},
      // UTF-32 big-endian.
      {12001, "\0\0\0A"s, "U+0041/4"},
      {12001, "\x00\x10\xFF\xFF"s, "U+10FFFF/4"},
      {12001, "\x00\x11\x00\x00"s, kInvalidUtf32},
      {12001, "\x00\x00\xDC\x00"s, kInvalidUtf32},
      {12001, "\0\0\0"s, kMore},
      // Windows Western: the five undefined bytes.
      {1252, "A", "U+0041/1"},
      {1252, "\x80\x81", "U+20AC/1"},
      {1252, "\x9F", "U+0178/1"},
      {1252, "\xA0", "U+00A0/1"},
      {1252, "\xFF", "U+00FF/1"},
      {1252, "\x81", kInvalidByte},
      {1252, "\x8D", kInvalidByte},
      {1252, "\x8F", kInvalidByte},
      {1252, "\x90", kInvalidByte},
      {1252, "\x9D", kInvalidByte},
      // Windows Cyrillic.
      {1251, "\x88", "U+20AC/1"},
      {1251, "\xC0", "U+0410/1"},
      {1251, "\xFF", "U+044F/1"},
      {1251, "\x98", kInvalidByte},
      // DOS code pages.
      {437, "\x7F", "U+007F/1"},
      {437, "\x80", "U+00C7/1"},
      {437, "\xB0", "U+2591/1"},
      {437, "\xE1", "U+00DF/1"},
      {437, "\xFF", "U+00A0/1"},
      {850, "\x9E", "U+00D7/1"},
      {850, "\xD5", "U+0131/1"},
      {850, "\xFF", "U+00A0/1"},
      {866, "\x80", "U+0410/1"},
      {866, "\xAF", "U+043F/1"},
      {866, "\xF0", "U+0401/1"},
      {866, "\xFF", "U+00A0/1"},
      // EBCDIC: ASCII moves elsewhere.
      {37, "\x4B", "U+002E/1"},
      {37, "\x7B", "U+0023/1"},
      {37, "\x6F", "U+003F/1"},
      {37, "\x0D", "U+000D/1"},
      {37, "\x25", "U+000A/1"},
      {37, "\x15", "U+0085/1"},
      {37, "\x40", "U+0020/1"},
      {37, "\xF3", "U+0033/1"},
      {37, "\xC1", "U+0041/1"},
  };
  for (const Case& c : cases) {
    // The bytes go through printable because most of them could not be shown as they are. EXPECT
    // lets the remaining cases run after a failure.
    EXPECT_EQ(decodeOutcome(c.codePage, c.bytes), c.expected)
        << "code page " << c.codePage << ", bytes " << printable(c.bytes);
  }
}

// Every code page without a table of its own is ISO 8859-1: every byte is the character with
// its number.
TEST(Encoding, OtherCodePagesDecodeEveryByteAsItself) {
  // Pages 932 and 936 are multi-byte encodings elsewhere but are read one byte at a time here.
  // 1259 is the number just past the last page that has a table.
  for (const unsigned codePage : {0U, 20127U, 28591U, 28605U, 932U, 936U, 65000U, 1259U}) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "U+%04X/1", byte);
      // The extra FF shows that exactly one byte is used, even for a byte that could lead a pair
      // in page 932. Building the string from a count and a character keeps byte 0 as well.
      EXPECT_EQ(decodeOutcome(codePage, std::string(1, static_cast<char>(byte)) + "\xFF"), buffer)
          << "code page " << codePage;
    }
  }
}

// The characters that the program writes, as the bytes of each encoding.
TEST(Encoding, EncodesTheOutputCharacters) {
  // The three grid characters and both line-end characters.
  const std::string text = ".#?\r\n";
  struct Case {
    unsigned codePage;
    std::string bytes;
  };
  // ASCII-based pages leave the text as it is, while UTF-16 and UTF-32 pad each character with
  // zeros after it or before it, by byte order. In the EBCDIC pages "." is 4B and the line feed is
  // 25, matching what the decoding cases read back for page 37.
  const std::vector<Case> cases = {
      {65001, text},
      {1252, text},
      {437, text},
      {0, text},
      {932, text},
      {1200, ".\0#\0?\0\r\0\n\0"s},
      {1201, "\0.\0#\0?\0\r\0\n"s},
      {12000, ".\0\0\0#\0\0\0?\0\0\0\r\0\0\0\n\0\0\0"s},
      {12001, "\0\0\0.\0\0\0#\0\0\0?\0\0\0\r\0\0\0\n"s},
      {37, "\x4B\x7B\x6F\x0D\x25"},
      {500, "\x4B\x7B\x6F\x0D\x25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(Encoding::forCodePage(c.codePage).encodeAscii(text)), printable(c.bytes))
        << "code page " << c.codePage;
  }
}

// Every table maps the characters of clues and grids both ways.
TEST(Encoding, EveryTableRoundTripsTheProgramsCharacters) {
  // Digits, separators and line ends for the clues, then the characters of a grid.
  const std::string text = "0123456789, \r\n.#?";
  for (const unsigned codePage : kTableCodePages) {
    const Encoding encoding = Encoding::forCodePage(codePage);
    // Needed because the round trip alone proves too little: a page that fell back to ISO 8859-1
    // would also return this ASCII text unchanged.
    EXPECT_EQ(encoding.kind(), Encoding::Kind::Table) << "code page " << codePage;
    const std::string bytes = encoding.encodeAscii(text);
    std::string decoded;
    // The view shrinks from the front by the length of each decoded character and points into
    // bytes, which must stay unchanged meanwhile.
    for (std::string_view rest = bytes; !rest.empty();) {
      char32_t c = 0;
      std::size_t length = 0;
      // Stopping here leaves the decoded text short, so the comparison below reports the failure.
      // Without the break the loop could stay on the same bytes.
      if (encoding.decode(rest, c, length) != Encoding::Step::Done) break;
      decoded += static_cast<char>(c);
      rest.remove_prefix(length);
    }
    EXPECT_EQ(printable(decoded), printable(text)) << "code page " << codePage;
  }
}

}  // namespace
