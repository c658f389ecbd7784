// The layouts of a line's bit sets against their definitions, bit by bit, on random lines of
// every length up to a few words: where each cell, and the padding, lies in each.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reference/Letters.h"
#include "solver/Nonogram.h"
#include "solver/bits/CellLayout.h"

namespace {

using nonogram::Cell;
using nonogram::Index;
using nonogram::Line;
using Word = std::uint64_t;

bool bitAt(const std::vector<Word>& words, Index bit) {
  return bit / 64 < words.size() && ((words[bit / 64] >> (bit % 64)) & 1U) != 0;
}

Line randomLine(std::mt19937_64& random, Index n) {
  Line line(n);
  for (Cell& cell : line) cell = static_cast<Cell>(random() % 3);
  return line;
}

// What padded (and aligned) sets must hold at padded cell p of a line: the padding may be White
// only, a cell what it is not the other colour of, nothing past the padding.
void expectPadded(const Line& line, const std::vector<Word>& mayWhite,
                  const std::vector<Word>& mayBlack, Index offset, const std::string& shown) {
  const Index n = line.size();
  for (Index p = 0; p < 64 * mayWhite.size() - offset; ++p) {
    bool white = false;
    bool black = false;
    if (p == 0 || p == n + 1) {
      white = true;
    } else if (p <= n) {
      white = line[p - 1] != Cell::Black;
      black = line[p - 1] != Cell::White;
    }
    ASSERT_EQ(bitAt(mayWhite, p + offset), white) << shown << ": may be White, padded cell " << p;
    ASSERT_EQ(bitAt(mayBlack, p + offset), black) << shown << ": may be Black, padded cell " << p;
  }
}

TEST(CellLayout, EachLayoutPutsEveryCellWhereItsDefinitionSays) {
  std::mt19937_64 random(0xce11);
  for (int round = 0; round < 2000; ++round) {
    const Index n = random() % 300;
    const Line line = randomLine(random, n);
    const std::string shown = std::to_string(n) + " cells " + reference::letters(line);
    const Index words = n / 64 + 2;

    // Plain, and back to cells.
    std::vector<Word> black(words + 1), white(words + 1);
    nonogram::layout::plainCells(line, black.data(), white.data(), words);
    for (Index i = 0; i < n; ++i) {
      ASSERT_EQ(bitAt(black, i), line[i] == Cell::Black) << shown << ": cell " << i;
      ASSERT_EQ(bitAt(white, i), line[i] == Cell::White) << shown << ": cell " << i;
    }
    for (Index i = n; i < 64 * words; ++i) ASSERT_FALSE(bitAt(black, i) || bitAt(white, i));
    if (n > 0) {
      const Index from = random() % n;
      Line back(n - from);
      nonogram::layout::planeCells(black.data(), white.data(), from, back);
      ASSERT_EQ(reference::letters(back), reference::letters(Line(line.begin() + from, line.end())))
          << shown << " from " << from;
    }

    // Padded, from the cells and from the plain sets, and mirrored.
    const Index paddedWords = (n + 2 + 63) / 64;
    for (const bool fromPlanes : {false, true}) {
      std::vector<Word> mayWhite(paddedWords), mayBlack(paddedWords);
      const nonogram::layout::CellPlanes planes =
          fromPlanes ? nonogram::layout::CellPlanes{white.data(), black.data(), 0}
                     : nonogram::layout::CellPlanes{};
      nonogram::layout::paddedCells(line, planes, mayWhite.data(), mayBlack.data(), paddedWords);
      expectPadded(line, mayWhite, mayBlack, 0, shown + (fromPlanes ? " from planes" : ""));
      if (fromPlanes) continue;
      std::vector<Word> mirrored(paddedWords + 1);
      nonogram::layout::mirrorWords(mayWhite.data(), paddedWords, mirrored.data());
      const Index shift = nonogram::layout::mirroredShift(n, paddedWords);
      for (Index p = 0; p < n + 2; ++p) {
        ASSERT_EQ(bitAt(mirrored, p + shift), bitAt(mayWhite, n + 1 - p))
            << shown << ": mirrored padded cell " << p;
      }
    }

    // Aligned, from the cells and from the plain sets, into cleared words.
    for (const bool fromPlanes : {false, true}) {
      std::vector<Word> mayWhite(words + 1), mayBlack(words + 1);
      const nonogram::layout::CellPlanes planes =
          fromPlanes ? nonogram::layout::CellPlanes{white.data(), black.data(), 0}
                     : nonogram::layout::CellPlanes{};
      nonogram::layout::alignedCells(line, planes, mayWhite.data(), mayBlack.data());
      for (Index bit = 0; bit < 63; ++bit)
        ASSERT_FALSE(bitAt(mayWhite, bit) || bitAt(mayBlack, bit));
      expectPadded(line, mayWhite, mayBlack, 63,
                   shown + (fromPlanes ? " aligned from planes" : " aligned"));
    }
  }
}

}  // namespace
