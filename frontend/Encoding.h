// Text encodings of the standard streams, chosen by code page number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace frontend {

// A single-byte code page: for each byte its character, kUndefinedByte where it has none.
struct CodePageTable {
  unsigned codePage;
  std::uint16_t characters[256];
};
inline constexpr std::uint16_t kUndefinedByte = 0xFFFF;

extern const CodePageTable kCodePageTables[];
extern const std::size_t kCodePageTableCount;

// How the bytes of a stream map to characters.
class Encoding {
 public:
  enum class Kind { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Table, Latin1 };

  // 65001 UTF-8; 1200 / 1201 UTF-16 LE / BE; 12000 / 12001 UTF-32 LE / BE; the single-byte
  // code pages with a table; every other code page ISO 8859-1.
  static Encoding forCodePage(unsigned codePage);

  Kind kind() const { return kind_; }

  // The outcome of decoding one character.
  enum class Step { Done, NeedMore, Invalid };

  // Decodes the character at the start of `bytes` into `c` and `length` (its size in bytes).
  // NeedMore when `bytes` ends inside a character that may still be valid.
  Step decode(std::string_view bytes, char32_t& c, std::size_t& length) const;

  // The description of an undecodable byte sequence, as reported.
  const char* invalidDescription() const;

  // `text` of ASCII characters, as bytes in this encoding.
  std::string encodeAscii(std::string_view text) const;

  // Whether the ASCII characters are their own bytes, so that ASCII text needs no encoding.
  bool asciiIsIdentity() const;

 private:
  Kind kind_ = Kind::Latin1;
  const CodePageTable* table_ = nullptr;
};

// Writes the UTF-8 form of `c` (at most four bytes) to `bytes`; returns its size.
std::size_t encodeUtf8(char32_t c, char* bytes);

// Appends the UTF-8 form of `c` to `text`.
void appendUtf8(std::string& text, char32_t c);

}  // namespace frontend
