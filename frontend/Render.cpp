// Turning the solved grid into the output text.
#include "frontend/Render.h"

namespace frontend {

char cellChar(nonogram::Cell cell) {
  switch (cell) {
    case nonogram::Cell::Black:
      return '.';
    case nonogram::Cell::White:
      return '#';
    case nonogram::Cell::Unknown:
      break;
  }
  return '?';
}

std::string renderGrid(const nonogram::Grid& grid) {
  std::string text;
  text.reserve(grid.rows * (grid.cols + 1));
  for (nonogram::Index r = 0; r < grid.rows; ++r) {
    for (const nonogram::Cell cell : grid.row(r)) text += cellChar(cell);
    text += '\n';
  }
  return text;
}

}  // namespace frontend
