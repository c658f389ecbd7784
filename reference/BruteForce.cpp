// Brute force over every grid of a small puzzle: each row runs through the completions of a row
// of Unknown cells that match its definition, and the columns of each combination are checked.
#include <algorithm>
#include <cstddef>

#include "reference/Solvers.h"

namespace reference {

namespace {

Line column(const Grid& grid, std::size_t c) {
  Line cells;
  for (std::size_t r = 0; r < grid.rows; ++r) cells.push_back(grid.at(r, c));
  return cells;
}

}  // namespace

std::vector<Grid> allSolutions(const std::vector<LineDefinition>& rowDefs,
                               const std::vector<LineDefinition>& colDefs) {
  const std::size_t rows = rowDefs.size();
  const std::size_t cols = colDefs.size();
  std::vector<std::vector<Line>> choices(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    for (const Line& completion : expandLine(Line(cols, Cell::Unknown))) {
      if (blackRuns(completion) == rowDefs[r]) choices[r].push_back(completion);
    }
    if (choices[r].empty()) return {};
  }
  std::vector<Grid> solutions;
  std::vector<std::size_t> pick(rows, 0);  // counts through every combination
  for (;;) {
    Grid grid(rows, cols);
    for (std::size_t r = 0; r < rows; ++r) {
      std::copy(choices[r][pick[r]].begin(), choices[r][pick[r]].end(), grid.row(r).begin());
    }
    bool matches = true;
    for (std::size_t c = 0; c < cols && matches; ++c) {
      matches = blackRuns(column(grid, c)) == colDefs[c];
    }
    if (matches) solutions.push_back(grid);
    std::size_t r = 0;
    while (r < rows && ++pick[r] == choices[r].size()) pick[r++] = 0;
    if (r == rows) return solutions;
  }
}

}  // namespace reference
