// Solves a small puzzle with the installed solver library and prints its grid.
#include <solver/Nonogram.h>

#include <iostream>
#include <vector>

int main() {
  // Rows 3, 1, 3 and columns 1 1, 3, 1 1.
  const std::vector<nonogram::LineDefinition> rows{{3}, {1}, {3}};
  const std::vector<nonogram::LineDefinition> cols{{1, 1}, {3}, {1, 1}};
  try {
    const nonogram::Grid grid = nonogram::solvePuzzle(rows, cols);
    for (nonogram::Index r = 0; r < grid.rows; ++r) {
      for (const nonogram::Cell cell : grid.row(r)) {
        std::cout << (cell == nonogram::Cell::Black   ? '.'
                      : cell == nonogram::Cell::White ? '#'
                                                      : '?');
      }
      std::cout << '\n';
    }
  } catch (const nonogram::NoSolution& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  }
}
