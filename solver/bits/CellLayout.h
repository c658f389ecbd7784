// The layouts of a line's cells as bit sets, and the converters between them and cells: each
// solve reads the line in the layout that makes its own shifts and word boundaries simple.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "solver/Nonogram.h"
#include "solver/bits/Bits.h"
#include "solver/bits/WordSet.h"

namespace nonogram::layout {

// The layouts
// -----------
// Every layout keeps a line of n cells as two sets of 64-bit words, bit b of word w standing for
// position 64 * w + b. They differ in where cell i of the line lies:
//
//   plain     cell i at bit i. The grid's bit planes, and the Black and White cells the bounds
//             read. Sets of what a cell is: `black`, `white`.
//   padded    cell i at bit i + 1, with a White cell before the line (bit 0) and after it
//             (bit n + 1), nothing beyond. Sets of what a cell may be: `mayWhite`, `mayBlack`.
//             The windowed solve, whose runs and gaps are counted from the padding.
//   mirrored  the padded sets reversed: padded cell p of the reversed line at bit
//             p + mirroredShift(n, words), so that a word of one direction is a whole reversed
//             word of the other. The windowed solve's pass from the right.
//   aligned   cell i at bit i + 64, so padded cell p at bit p + 63, the padding at bits 63 and
//             n + 64: every word holds 64 cells from a multiple of 64, and a read 63 bits below a
//             cell never leaves the sets. The few-word solve.
//
// Example: the line BUW (n = 3: Black, Unknown, White), low bits of the first word, bit 0 last:
//   plain    black 001, white 100
//   padded   mayWhite 11101 (the padding at bits 0 and 4, cells 1 and 2 at bits 2 and 3),
//            mayBlack 00110
//   aligned  the padded sets 63 bits up: mayWhite has bits 63, 65, 66 and 67 set.
//
// A solve writes its answer back as cells (decideCells and decideAlignedCells beside each solve)
// or, on the grid's planes, as masks in the plain layout.

using namespace wordset;

// The White and Black cells of a whole line as bit sets, when they are at hand, and the bit of
// a stretch's first cell in them.
struct CellPlanes {
  const std::uint64_t* white = nullptr;
  const std::uint64_t* black = nullptr;
  Index first = 0;
};

// Bit b of `black` and of `white` tells whether cell first + b of `cells` is Black and White,
// for the `count` cells from `first` (at most 64): sixteen at a time, and the last ones from
// the sixteen that end with them when there are sixteen cells up to there, else eight at a
// time.
inline void plainWord(const std::uint8_t* cells, Index first, Index count, Word& black,
                      Word& white) {
  black = 0;
  white = 0;
  if (count == kWordBits) {
    // A whole word: four sixteens, unrolled.
    for (Index b = 0; b < kWordBits; b += 16) {
      black |= Word{bits::equalBytes16(cells + first + b, std::uint8_t(Cell::Black))} << b;
      white |= Word{bits::equalBytes16(cells + first + b, std::uint8_t(Cell::White))} << b;
    }
    return;
  }
  Index b = 0;
  for (; b + 16 <= count; b += 16) {
    black |= Word{bits::equalBytes16(cells + first + b, std::uint8_t(Cell::Black))} << b;
    white |= Word{bits::equalBytes16(cells + first + b, std::uint8_t(Cell::White))} << b;
  }
  if (b < count && first + count >= 16) {
    const std::uint8_t* const last16 = cells + first + count - 16;
    const Index drop = 16 - (count - b);
    black |= Word{bits::equalBytes16(last16, std::uint8_t(Cell::Black)) >> drop} << b;
    white |= Word{bits::equalBytes16(last16, std::uint8_t(Cell::White)) >> drop} << b;
    return;
  }
  // A line under 16 cells up to 8 at a time as the bytes of a word: Black is 1 and White 2, so
  // the low bit of each byte tells Black and the next one White.
  for (; b < count; b += 8) {
    const Index take = std::min(Index{8}, count - b);
    Word eight = 0;
    std::memcpy(&eight, cells + first + b, take);
    if constexpr (std::endian::native == std::endian::big) eight = bits::byteSwap(eight);
    black |= Word{bits::lowBitOfEachByte(eight)} << b;
    white |= Word{bits::lowBitOfEachByte(eight >> 1)} << b;
  }
}

// Bit i of `black` and of `white` tells whether cell i of `line` is Black and White; the words
// up to `words` past the line's are cleared.
inline void plainCells(std::span<const Cell> line, Word* black, Word* white, Index words) {
  const Index n = line.size();
  const auto* cells = reinterpret_cast<const std::uint8_t*>(line.data());
  for (Index w = 0; w < words; ++w) {
    const Index first = w * kWordBits;
    const Index count = first < n ? std::min(kWordBits, n - first) : 0;
    plainWord(cells, first, count, black[w], white[w]);
  }
}

// Byte i of entry v is bit i of v: eight bits of a plane spread to eight cells.
inline constexpr std::array<Word, 256> kByteOfBit = [] {
  std::array<Word, 256> spread{};
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned i = 0; i < 8; ++i) spread[value] |= Word{(value >> i) & 1U} << (8 * i);
  }
  return spread;
}();

// The way back from the plain layout: cells [from, from + out.size()) of the line whose Black
// cells are `black` and White cells `white` (each holding one word past them), as cells, eight
// at a time: a Cell's value is its Black bit and its White bit times two.
inline void planeCells(const Word* black, const Word* white, Index from, std::span<Cell> out) {
  static_assert(static_cast<int>(Cell::Black) == 1 && static_cast<int>(Cell::White) == 2);
  auto* const bytes = reinterpret_cast<std::uint8_t*>(out.data());
  Index i = 0;
  for (; i + 8 <= out.size(); i += 8) {
    const Word eight = kByteOfBit[wordAt(black, from + i) & 0xFFU] |
                       (kByteOfBit[wordAt(white, from + i) & 0xFFU] << 1);
    for (Index b = 0; b < 8; ++b) bytes[i + b] = static_cast<std::uint8_t>(eight >> (8 * b));
  }
  for (; i < out.size(); ++i) {
    const Index at = from + i;
    out[i] = static_cast<Cell>(((black[at / kWordBits] >> (at % kWordBits)) & 1U) |
                               (((white[at / kWordBits] >> (at % kWordBits)) & 1U) << 1));
  }
}

// The padded line as bit sets: `mayWhite` and `mayBlack` of `words` words for the cells each
// colour is possible for, the padding White. The line's cells are read from `planes` when it
// has them.
inline void paddedCells(std::span<const Cell> line, const CellPlanes& planes, Word* mayWhite,
                        Word* mayBlack, Index words) {
  const Index n = line.size();
  // The Black and the White cells, for now.
  if (planes.white != nullptr && n > 0) {
    extractBits(planes.black, planes.first, n, mayBlack);
    extractBits(planes.white, planes.first, n, mayWhite);
    std::fill(mayBlack + wordsFor(n), mayBlack + words, 0);
    std::fill(mayWhite + wordsFor(n), mayWhite + words, 0);
  } else {
    plainCells(line, mayBlack, mayWhite, words);
  }
  // Shifted up one cell, a cell that is not White may be Black and one that is not Black may
  // be White; then the padding, cells 0 and n + 1, only White, and no cell past it possible.
  Word carryBlack = 0;
  Word carryWhite = 0;
  for (Index w = 0; w < words; ++w) {
    const Word isBlack = (mayBlack[w] << 1) | carryBlack;
    const Word isWhite = (mayWhite[w] << 1) | carryWhite;
    carryBlack = mayBlack[w] >> (kWordBits - 1);
    carryWhite = mayWhite[w] >> (kWordBits - 1);
    mayWhite[w] = ~isBlack;
    mayBlack[w] = ~isWhite;
  }
  mayWhite[0] |= 1;
  mayBlack[0] &= ~Word{1};
  const Index end = (n + 1) / kWordBits;  // the word of padded cell n + 1
  const Word upToEnd = ~Word{0} >> (kWordBits - 1 - (n + 1) % kWordBits);
  mayWhite[end] = (mayWhite[end] & upToEnd) | (Word{1} << ((n + 1) % kWordBits));
  mayBlack[end] &= upToEnd >> 1;
  std::fill(mayWhite + end + 1, mayWhite + words, 0);
  std::fill(mayBlack + end + 1, mayBlack + words, 0);
}

// The mirrored layout of `words` words of padded cells, into out[1] to out[words]: the padded
// words reversed word by word, two at a time.
inline void mirrorWords(const Word* padded, Index words, Word* out) {
  Index w = 0;
  for (; w + 2 <= words; w += 2) bits::reverse128(padded + w, out + words - w - 1);
  if (w < words) out[1] = bits::reverse(padded[w]);
}

// The bit of padded cell 0 of the reversed line in mirrorWords's output, for a line of `n` cells
// whose padded sets take `words` words.
inline Index mirroredShift(Index n, Index words) { return (words + 1) * kWordBits - (n + 2); }

// The line as bit sets with its cells word-aligned: `mayWhite` and `mayBlack` for the cells
// each colour is possible for, cell i at bit i + 64, so that padded cell p is at bit p + 63 and
// the padding, White, at bits 63 and n + 64. The words must be clear on entry. alignedPlanes
// reads the line's `n` cells from `planes` (which must hold one word past them), alignedCells
// from `line` unless it has planes.
inline void alignedPlanes(Index n, const CellPlanes& planes, Word* mayWhite, Word* mayBlack) {
  mayWhite[0] = Word{1} << (kWordBits - 1);
  for (Index first = 0, w = 1; first < n; first += kWordBits, ++w) {
    const Word inside = lowMask(std::min(kWordBits, n - first));
    mayBlack[w] = ~wordAt(planes.white, planes.first + first) & inside;
    mayWhite[w] = ~wordAt(planes.black, planes.first + first) & inside;
  }
  mayWhite[1 + n / kWordBits] |= Word{1} << (n % kWordBits);
}

inline void alignedCells(std::span<const Cell> line, const CellPlanes& planes, Word* mayWhite,
                         Word* mayBlack) {
  const Index n = line.size();
  const Index words = wordsFor(n);
  if (planes.white != nullptr) {
    alignedPlanes(n, planes, mayWhite, mayBlack);
    return;
  }
  mayWhite[0] = Word{1} << (kWordBits - 1);
  if (n >= 16) {
    // A word of cells at a time, straight into what each may be: a cell may be Black unless it
    // is White, and White unless it is Black.
    const auto* cells = reinterpret_cast<const std::uint8_t*>(line.data());
    for (Index first = 0, w = 1; first < n; first += kWordBits, ++w) {
      const Index count = std::min(kWordBits, n - first);
      Word black;
      Word white;
      plainWord(cells, first, count, black, white);
      const Word inside = lowMask(count);
      mayBlack[w] = ~white & inside;
      mayWhite[w] = ~black & inside;
    }
    mayWhite[1 + n / kWordBits] |= Word{1} << (n % kWordBits);
    return;
  }
  // The Black and the White cells, for now.
  plainCells(line, mayBlack + 1, mayWhite + 1, words);
  for (Index w = 1; w <= words; ++w) {
    const Word inside = w < words ? ~Word{0} : lowMask(n);
    const Word black = mayBlack[w];
    mayBlack[w] = ~mayWhite[w] & inside;
    mayWhite[w] = ~black & inside;
  }
  mayWhite[1 + n / kWordBits] |= Word{1} << (n % kWordBits);
}

}  // namespace nonogram::layout
