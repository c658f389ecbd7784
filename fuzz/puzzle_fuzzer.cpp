// The whole solve on small puzzles (up to 5 by 4 cells) against brute force over every grid:
// when the puzzle has solutions the solver does not fail and every cell it decides agrees with
// every solution; when it fails there is no solution; and its grid is the one of the literal
// pass-by-pass iteration. Definitions are arbitrary or the clues of a picture, sometimes with
// one of them changed; some cells may be given at the start (mostly the picture's, now and then
// the other colour), and then only the solutions that agree with them count.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzData.h"
#include "reference/Enumeration.h"
#include "reference/Letters.h"
#include "reference/Solvers.h"
#include "solver/Nonogram.h"

namespace {

using fuzzing::FuzzData;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::Line;
using nonogram::LineDefinition;
using Definitions = std::vector<LineDefinition>;

LineDefinition arbitraryDefinition(FuzzData& fuzz, std::size_t n) {
  constexpr std::int32_t kEdges[] = {0, -1, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min()};
  LineDefinition definition;
  const unsigned k = fuzz.below(4);
  for (unsigned i = 0; i < k; ++i) {
    const std::uint8_t choice = fuzz.byte();
    definition.push_back(choice >= 240 ? kEdges[choice % std::size(kEdges)]
                                       : static_cast<std::int32_t>(1 + choice % (n + 1)));
  }
  return definition;
}

Line column(const Grid& grid, std::size_t c) {
  Line cells;
  for (std::size_t r = 0; r < grid.rows; ++r) cells.push_back(grid.at(r, c));
  return cells;
}

std::string describe(const Definitions& rowDefs, const Definitions& colDefs) {
  std::string text;
  for (const Definitions* defs : {&rowDefs, &colDefs}) {
    for (std::size_t i = 0; i < defs->size(); ++i) {
      if (i > 0) text += ',';
      for (std::size_t j = 0; j < (*defs)[i].size(); ++j) {
        if (j > 0) text += ' ';
        text += std::to_string((*defs)[i][j]);
      }
    }
    text += " / ";
  }
  return text;
}

std::string shown(const std::optional<Grid>& grid) {
  if (!grid) return "fails";
  std::string text;
  for (std::size_t r = 0; r < grid->rows; ++r) {
    if (r > 0) text += '/';
    text += reference::letters(grid->row(r));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzData fuzz(data, size);
  const std::uint8_t mode = fuzz.byte();
  const std::size_t rows = fuzz.below(6);
  std::size_t cols = fuzz.below(6);
  if (rows * cols > 20) cols = 4;

  Definitions rowDefs;
  Definitions colDefs;
  Grid picture(rows, cols);
  if (mode % 4 == 0) {
    for (std::size_t r = 0; r < rows; ++r) rowDefs.push_back(arbitraryDefinition(fuzz, cols));
    for (std::size_t c = 0; c < cols; ++c) colDefs.push_back(arbitraryDefinition(fuzz, rows));
  } else {
    const unsigned density = fuzz.byte();
    for (Cell& cell : picture.cells) cell = fuzz.byte() < density ? Cell::Black : Cell::White;
    for (std::size_t r = 0; r < rows; ++r) rowDefs.push_back(reference::blackRuns(picture.row(r)));
    for (std::size_t c = 0; c < cols; ++c)
      colDefs.push_back(reference::blackRuns(column(picture, c)));
    const std::uint8_t spoil = fuzz.byte();
    Definitions& defs = spoil % 2 == 0 ? rowDefs : colDefs;
    if (spoil >= 160 && !defs.empty()) {
      LineDefinition& definition = defs[fuzz.byte() % defs.size()];
      if (definition.empty() || spoil >= 224) {
        definition.push_back(1);
      } else {
        definition[fuzz.byte() % definition.size()] += spoil % 4 < 2 ? 1 : -1;
      }
    }
  }

  // Given cells, from the bytes left: an input that has run out gives none.
  Grid start(rows, cols);
  if (const std::uint8_t givenRate = fuzz.byte(); givenRate != 0) {
    for (std::size_t i = 0; i < start.cells.size(); ++i) {
      const std::uint8_t choice = fuzz.byte();
      if (choice >= givenRate) continue;
      const bool black = mode % 4 == 0 ? choice % 2 == 0 : picture.cells[i] == Cell::Black;
      start.cells[i] = black != (choice % 16 == 15) ? Cell::Black : Cell::White;
    }
  }

  std::optional<Grid> fast;
  try {
    fast = nonogram::solveGrid(rowDefs, colDefs, start);
  } catch (const nonogram::NoSolution&) {
  }
  const std::optional<Grid> literal = reference::iteratePasses(
      rowDefs, colDefs, start, [](const LineDefinition& definition, const Line& line) {
        return reference::solveLine(definition, line);
      });
  std::vector<Grid> solutions = reference::allSolutions(rowDefs, colDefs);
  std::erase_if(solutions, [&](const Grid& solution) {
    for (std::size_t i = 0; i < start.cells.size(); ++i) {
      if (start.cells[i] != Cell::Unknown && start.cells[i] != solution.cells[i]) return true;
    }
    return false;
  });
  const auto detail = [&] {
    std::string text = describe(rowDefs, colDefs);
    text += "given ";
    text += shown(start);
    text += ", solveGrid ";
    text += shown(fast);
    text += ", pass by pass ";
    text += shown(literal);
    text += ", ";
    text += std::to_string(solutions.size());
    text += " solutions";
    for (const Grid& solution : solutions) {
      text += ' ';
      text += shown(solution);
    }
    return text;
  };
  if (fast != literal) fuzzing::fail("solveGrid differs from the pass-by-pass iteration", detail());
  if (!fast && !solutions.empty()) fuzzing::fail("a puzzle with solutions fails", detail());
  for (const Grid& solution : solutions) {
    // Without cells a grid's shape is moot: the column pass of a grid without columns gives
    // a grid without rows.
    if (fast->cells.size() != solution.cells.size()) {
      fuzzing::fail("the solved grid has the wrong size", detail());
    }
    for (std::size_t i = 0; i < solution.cells.size(); ++i) {
      if (fast->cells[i] != Cell::Unknown && fast->cells[i] != solution.cells[i]) {
        fuzzing::fail("a decided cell contradicts a solution", detail());
      }
    }
  }
  return 0;
}
