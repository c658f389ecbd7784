// Slow, obviously right versions of the solver, built literally from the definition of line
// logic, and brute force over small grids: the fast solver is checked against them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reference/Enumeration.h"
#include "reference/Letters.h"
#include "solver/Nonogram.h"

namespace reference {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::Line;
using nonogram::LineDefinition;

// Enumerate the completions, keep those whose black runs equal the definition, fold them with
// mergeLines. std::nullopt when none matches.
inline std::optional<Line> solveLine(const LineDefinition& definition, const Line& line) {
  std::optional<Line> result;
  for (const Line& completion : expandLine(line)) {
    if (blackRuns(completion) != definition) continue;
    result = result ? mergeLines(*result, completion) : completion;
  }
  return result;
}

// The same by a dynamic program over (run, start) states, one flag each: slow but polynomial,
// for lines too long to enumerate. Throws NoSolution when no completion matches.
Line solveLineByStates(std::span<const std::int32_t> definition, std::span<const Cell> line);

// The answer of the slow solvers in letters, "fail" when no completion matches: the
// enumeration up to 14 cells, the dynamic program over states beyond.
inline std::string slowAnswer(const LineDefinition& definition, const Line& line) {
  if (line.size() <= 14) {
    const auto solved = solveLine(definition, line);
    return solved ? letters(*solved) : "fail";
  }
  try {
    return letters(solveLineByStates(definition, line));
  } catch (const nonogram::NoSolution&) {
    return "fail";
  }
}

// Full row pass, then full column pass on the transposed grid, until the grid after a column
// pass equals the one after the row pass before it, starting from `start` and solving each line
// with `solve` (a definition and a line to std::optional<Line>). std::nullopt when a line fails.
template <typename SolveOne>
std::optional<Grid> iteratePasses(const std::vector<LineDefinition>& rowDefs,
                                  const std::vector<LineDefinition>& colDefs, const Grid& start,
                                  SolveOne solve) {
  std::vector<Line> rows;
  for (std::size_t r = 0; r < start.rows; ++r)
    rows.emplace_back(start.row(r).begin(), start.row(r).end());
  for (;;) {
    std::vector<Line> afterRows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      auto solved = solve(rowDefs[r], rows[r]);
      if (!solved) return std::nullopt;
      afterRows.push_back(*solved);
    }
    const std::size_t width = afterRows.empty() ? 0 : afterRows[0].size();
    std::vector<Line> columns;
    for (std::size_t c = 0; c < width; ++c) {
      Line column;
      for (const Line& row : afterRows) column.push_back(row[c]);
      auto solved = solve(colDefs[c], column);
      if (!solved) return std::nullopt;
      columns.push_back(*solved);
    }
    // Transposing no columns gives no rows.
    std::vector<Line> afterColumns;
    for (std::size_t r = 0; !columns.empty() && r < columns[0].size(); ++r) {
      Line row;
      for (const Line& column : columns) row.push_back(column[r]);
      afterColumns.push_back(row);
    }
    const bool stable = afterColumns == afterRows;
    rows = afterColumns;
    if (stable) break;
  }
  Grid grid(rows.size(), rows.empty() ? 0 : rows[0].size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::copy(rows[r].begin(), rows[r].end(), grid.row(r).begin());
  }
  return grid;
}

// The passes from the grid of all Unknown cells, each line solved by enumeration.
inline std::optional<Grid> solvePuzzle(const std::vector<LineDefinition>& rowDefs,
                                       const std::vector<LineDefinition>& colDefs) {
  return iteratePasses(rowDefs, colDefs, Grid(rowDefs.size(), colDefs.size()),
                       [](const LineDefinition& definition, const Line& line) {
                         return solveLine(definition, line);
                       });
}

// The passes from `start`, each line solved by the one-flag-per-state program, for grids too
// big to enumerate.
inline std::optional<Grid> solveGridByStates(const std::vector<LineDefinition>& rowDefs,
                                             const std::vector<LineDefinition>& colDefs,
                                             const Grid& start) {
  return iteratePasses(
      rowDefs, colDefs, start,
      [](const LineDefinition& definition, const Line& line) -> std::optional<Line> {
        try {
          return solveLineByStates(definition, line);
        } catch (const nonogram::NoSolution&) {
          return std::nullopt;
        }
      });
}

// Every grid whose rows and columns all match their definitions, in the order of counting
// through each row's matching completions, the first row fastest. Exponential in the grid's
// width and its number of rows: for grids of a few cells only.
std::vector<Grid> allSolutions(const std::vector<LineDefinition>& rowDefs,
                               const std::vector<LineDefinition>& colDefs);

}  // namespace reference
