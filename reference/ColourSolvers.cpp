// Slow colour line logic by enumeration and brute force over small colour grids.
#include "reference/ColourSolvers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <utility>

namespace reference {

using nonogram::colourBit;
using nonogram::kEmptyColour;

std::string colourLetters(Colours cell) {
  // Colours 1 to 26 give a to z, 27 to 52 give A to Z, and from 53 on the digits. The digits wrap
  // round, so 53 and 63 both show as 0.
  auto letter = [](int colour) {
    if (colour == 0) return '-';
    if (colour <= 26) return static_cast<char>('a' + colour - 1);
    if (colour <= 52) return static_cast<char>('A' + colour - 27);
    return static_cast<char>('0' + (colour - 53) % 10);
  };
  if (cell == 0) return "!";
  // With a single bit set, the number of zero bits below it is the colour itself.
  if (std::popcount(cell) == 1) return std::string(1, letter(std::countr_zero(cell)));
  std::string text = "(";
  for (int colour = 0; colour < 64; ++colour) {
    if ((cell & colourBit(colour)) != 0) text += letter(colour);
  }
  return text + ")";
}

std::string colourLetters(std::span<const Colours> line) {
  std::string text;
  for (const Colours cell : line) text += colourLetters(cell);
  return text;
}

std::string colourLetters(const ColourGrid& grid) {
  std::string text;
  for (std::size_t r = 0; r < grid.rows; ++r) {
    if (r > 0) text += '/';
    text += colourLetters(grid.row(r));
  }
  return text;
}

ColourDefinition colourRuns(const Painted& line) {
  ColourDefinition runs;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == 0) continue;
    // A run grows only when the cell before has the same colour, and that cell has already pushed
    // a run, so back() exists. Cells 1 1 2 0 2 give lengths 2, 1, 1 with colours 1, 2, 2: a change
    // of colour splits runs without an empty cell between them.
    if (i > 0 && line[i - 1] == line[i]) {
      ++runs.back().length;
    } else {
      runs.push_back({1, static_cast<std::uint8_t>(line[i])});
    }
  }
  return runs;
}

std::vector<Painted> expandColourLine(std::span<const Colours> line) {
  std::vector<Painted> all;
  Painted current(line.size());
  // Depth-first over the cells, with current as the shared scratch line. A cell with no colours
  // stops every branch, so the result is empty, while a line of no cells yields one empty
  // completion.
  std::function<void(std::size_t)> choose = [&](std::size_t i) {
    if (i == line.size()) {
      all.push_back(current);
      return;
    }
    for (int colour = 0; colour < 64; ++colour) {
      if ((line[i] & colourBit(colour)) == 0) continue;
      current[i] = colour;
      choose(i + 1);
    }
  };
  choose(0);
  return all;
}

std::vector<Painted> linesOf(const ColourDefinition& definition, std::size_t n) {
  std::vector<Painted> all;
  for (const ColourEntry& entry : definition) {
    // No completed line has a run shorter than one cell, so such a definition matches nothing.
    // Returning here also keeps a negative length from turning into a huge unsigned one below.
    if (entry.length <= 0) return all;
  }
  Painted current(n, 0);
  // Run j placed at every start from `from` on that leaves it inside the line.
  std::function<void(std::size_t, std::size_t)> place = [&](std::size_t j, std::size_t from) {
    if (j == definition.size()) {
      all.push_back(current);
      return;
    }
    const auto length = static_cast<std::size_t>(definition[j].length);
    // Adding on the left avoids the unsigned wrap that n - length would give when the run is
    // longer than the line. It also covers a from that lies one past the end because of a gap.
    for (std::size_t start = from; start + length <= n; ++start) {
      for (std::size_t i = start; i < start + length; ++i) current[i] = definition[j].colour;
      // Only neighbouring runs of one colour need an empty cell between them, or they would read
      // as one run. In 4 cells, 2 of a then 1 of a gives just aa-a, but 2 of a then 1 of b gives
      // aab-, aa-b and -aab.
      const bool gap =
          j + 1 < definition.size() && definition[j + 1].colour == definition[j].colour;
      place(j + 1, start + length + (gap ? 1 : 0));
      // Clear the run again so that the next start, and the caller's own placements, begin from
      // empty cells.
      for (std::size_t i = start; i < start + length; ++i) current[i] = 0;
    }
  };
  place(0, 0);
  return all;
}

std::optional<ColourLine> solveColourLine(const ColourDefinition& definition,
                                          std::span<const Colours> line) {
  std::optional<ColourLine> result;
  for (const Painted& painted : linesOf(definition, line.size())) {
    bool fits = true;
    for (std::size_t i = 0; i < line.size() && fits; ++i) {
      fits = (line[i] & colourBit(painted[i])) != 0;
    }
    if (!fits) continue;
    // The result comes into being with the first line that fits, so nullopt stays distinct from a
    // line of no cells that was solved. For a run of 2 in 3 open cells, aa- and -aa unite to
    // (-a)a(-a): the middle cell is certain.
    if (!result) result = ColourLine(line.size(), 0);
    for (std::size_t i = 0; i < line.size(); ++i) (*result)[i] |= colourBit(painted[i]);
  }
  return result;
}

std::optional<ColourGrid> colourPasses(const std::vector<ColourDefinition>& rows,
                                       const std::vector<ColourDefinition>& cols,
                                       ColourGrid start) {
  if (rows.empty() || cols.empty()) {
    for (const ColourDefinition& definition : rows) {
      // A line of no cells can hold no run, so a row passes only if its definition is empty.
      if (!solveColourLine(definition, {})) return std::nullopt;
    }
    return ColourGrid{};
  }
  ColourGrid grid = std::move(start);
  for (;;) {
    for (std::size_t r = 0; r < grid.rows; ++r) {
      // A solved line keeps only colours the cell already had, so cells can only lose colours from
      // pass to pass. That is why the loop must come to an end. The start grid needs one row per
      // row definition and one column per column definition.
      const auto solved = solveColourLine(rows[r], grid.row(r));
      if (!solved) return std::nullopt;
      std::copy(solved->begin(), solved->end(), grid.row(r).begin());
    }
    const ColourGrid afterRows = grid;
    for (std::size_t c = 0; c < grid.cols; ++c) {
      ColourLine column;
      for (std::size_t r = 0; r < grid.rows; ++r) column.push_back(grid.at(r, c));
      const auto solved = solveColourLine(cols[c], column);
      if (!solved) return std::nullopt;
      for (std::size_t r = 0; r < grid.rows; ++r) grid.cells[grid.index(r, c)] = (*solved)[r];
    }
    // If the columns changed nothing, another row pass would work on its own result and change
    // nothing either.
    if (grid == afterRows) return grid;
  }
}

std::vector<ColourGrid> allColourSolutions(const std::vector<ColourDefinition>& rows,
                                           const std::vector<ColourDefinition>& cols) {
  const std::size_t height = rows.size();
  const std::size_t width = cols.size();
  std::vector<Colours> allowed(width, kEmptyColour);
  for (std::size_t c = 0; c < width; ++c) {
    // A colour missing from the column's definition could never pass the column check, so dropping
    // such rows early loses no solution and shortens the count below.
    for (const ColourEntry& entry : cols[c]) allowed[c] |= colourBit(entry.colour);
  }
  std::vector<std::vector<Painted>> choices(height);
  for (std::size_t r = 0; r < height; ++r) {
    for (const Painted& painted : linesOf(rows[r], width)) {
      bool fits = true;
      for (std::size_t c = 0; c < width && fits; ++c) {
        fits = (allowed[c] & colourBit(painted[c])) != 0;
      }
      if (fits) choices[r].push_back(painted);
    }
    // One row without a choice rules out every grid. Leaving now also ensures that pick[r] = 0 is
    // a valid index for each row.
    if (choices[r].empty()) return {};
  }
  std::vector<ColourGrid> solutions;
  std::vector<std::size_t> pick(height, 0);  // counts through every combination
  for (;;) {
    ColourGrid grid(height, width, 0);
    for (std::size_t r = 0; r < height; ++r) {
      for (std::size_t c = 0; c < width; ++c) {
        grid.cells[grid.index(r, c)] = colourBit(choices[r][pick[r]][c]);
      }
    }
    bool matches = true;
    for (std::size_t c = 0; c < width && matches; ++c) {
      Painted column;
      for (std::size_t r = 0; r < height; ++r) column.push_back(choices[r][pick[r]][c]);
      matches = colourRuns(column) == cols[c];
    }
    if (matches) solutions.push_back(grid);
    // Row 0 turns fastest: a row that runs out of choices returns to 0 and carries into the next.
    // With 2 and 3 choices the picks run (0,0), (1,0), (0,1), (1,1), (0,2), (1,2), and the carry
    // out of the last row ends the search. With no rows, the one empty grid is checked and the
    // loop ends.
    std::size_t r = 0;
    while (r < height && ++pick[r] == choices[r].size()) pick[r++] = 0;
    if (r == height) return solutions;
  }
}

}  // namespace reference
