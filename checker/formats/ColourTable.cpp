// Colour values, grid characters and the size of colour tables, for every reader of colours.
#include "checker/formats/ColourTable.h"

#include <algorithm>
#include <string>

namespace checker::formats {

namespace {

// Accepts both letter cases, and the -1 for anything else lets readRgb reject the whole text at
// the first bad digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Only one leading '#' is dropped, so the length test counts digits alone. With three digits each
// one is shifted in twice: "f80" grows through 0xff and 0xff88 to 0xff8800.
std::optional<std::uint32_t> readRgb(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    const int digit = hexValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
    // #abc is #aabbcc.
    if (text.size() == 3) value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Numbers past the table wrap round, so 12 gives the same value as 0 and no number reads out of
// bounds.
std::uint32_t paletteRgb(std::size_t number) {
  static constexpr std::uint32_t kPalette[] = {0xe6194b, 0x3cb44b, 0x4363d8, 0xf58231,
                                               0x911eb4, 0x42d4f4, 0xf032e6, 0xbfef45,
                                               0x9a6324, 0x800000, 0x808000, 0x000075};
  return kPalette[number % std::size(kPalette)];
}

// The error is returned, not thrown, so the caller has to throw it.
FormatError tooManyColours(std::string_view prefix) {
  return FormatError(std::string(prefix) + "more than " + std::to_string(nonogram::kMaxColour) +
                     " colours");
}

void assignSymbols(std::vector<PuzzleColour>& colours, const std::vector<std::string>& wanted) {
  static constexpr std::string_view kSpare =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#@$%&*+=~^";
  std::string taken;
  // Captures `taken` by reference, so each test sees the characters given out so far, in both
  // passes.
  const auto usable = [&taken](char c) {
    return c > ' ' && c < 127 && c != '.' && c != '?' && taken.find(c) == std::string::npos;
  };
  // Marks the colours settled by the first pass. First choices go first so that no fallback takes
  // one: with ".x" and "x" wanted, the second colour gets 'x' and the first falls through to 'a'.
  std::vector<bool> done(colours.size(), false);
  for (std::size_t i = 0; i < colours.size() && i < wanted.size(); ++i) {
    if (!wanted[i].empty() && usable(wanted[i].front())) {
      colours[i].symbol = wanted[i].front();
      taken += colours[i].symbol;
      done[i] = true;
    }
  }
  for (std::size_t i = 0; i < colours.size(); ++i) {
    if (done[i]) continue;
    // `wanted` may be shorter than `colours`; a colour without an entry goes straight to the spare
    // list.
    const std::string own = i < wanted.size() ? wanted[i] : std::string();
    auto symbol = std::find_if(own.begin(), own.end(), usable);
    // 63 colours at most, and more spare characters than that.
    colours[i].symbol =
        symbol != own.end() ? *symbol : *std::find_if(kSpare.begin(), kSpare.end(), usable);
    taken += colours[i].symbol;
  }
}

// Keeps the order of lines and entries; a line without entries stays as an empty clue, so indices
// still match.
std::vector<nonogram::LineDefinition> lengthsOf(
    const std::vector<nonogram::ColourDefinition>& definitions) {
  std::vector<nonogram::LineDefinition> lengths;
  lengths.reserve(definitions.size());
  for (const nonogram::ColourDefinition& definition : definitions) {
    nonogram::LineDefinition line;
    line.reserve(definition.size());
    for (const nonogram::ColourEntry& entry : definition) line.push_back(entry.length);
    lengths.push_back(std::move(line));
  }
  return lengths;
}

}  // namespace checker::formats
