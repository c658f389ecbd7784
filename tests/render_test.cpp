// The grid as text: one character per cell, one line per row.
#include "frontend/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reference/Letters.h"
#include "solver/Nonogram.h"

namespace {

TEST(Render, CellChars) {
  EXPECT_EQ(frontend::cellChar(nonogram::Cell::Black), '.');
  EXPECT_EQ(frontend::cellChar(nonogram::Cell::White), '#');
  EXPECT_EQ(frontend::cellChar(nonogram::Cell::Unknown), '?');
}

// Rows of every length up to a few vector registers' worth: many cells at a time, and the
// rest one by one.
TEST(Render, RowsAsTheirCellsChars) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length <= 100; ++length) {
    for (int round = 0; round < 20; ++round) {
      nonogram::Line row(length);
      std::string expected;
      for (nonogram::Cell& cell : row) {
        cell = static_cast<nonogram::Cell>(random() % 3);
        expected += frontend::cellChar(cell);
      }
      std::string text = "x";
      frontend::appendRow(text, row);
      EXPECT_EQ(text, "x" + expected + "\n") << "row of " << length;
    }
  }
}

TEST(Render, OneLinePerRowEachEndedByLineFeed) {
  struct Case {
    std::vector<std::string> rows;  // cells as letters: B Black, W White, U Unknown
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"B"}, ".\n"},
      {{"W"}, "#\n"},
      {{"U"}, "?\n"},
      {{"BBB", "WBW", "BBB"}, "...\n#.#\n...\n"},
      {{"BWU", "UUW"}, ".#?\n??#\n"},
      {{"", ""}, "\n\n"},
  };
  for (const Case& c : cases) {
    nonogram::Grid grid(c.rows.size(), c.rows.empty() ? 0 : c.rows[0].size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      const nonogram::Line row = reference::parse(c.rows[r]);
      std::copy(row.begin(), row.end(), grid.row(r).begin());
    }
    EXPECT_EQ(frontend::renderGrid(grid), c.expected)
        << "grid " << ::testing::PrintToString(c.rows);
  }
}

}  // namespace
