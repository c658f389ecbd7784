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

void appendRow(std::string& text, std::span<const nonogram::Cell> row) {
  for (const nonogram::Cell cell : row) text += cellChar(cell);
  text += '\n';
}

std::string renderGrid(const nonogram::Grid& grid) {
  std::string text;
  text.reserve(grid.rows * (grid.cols + 1));
  for (nonogram::Index r = 0; r < grid.rows; ++r) appendRow(text, grid.row(r));
  return text;
}

}  // namespace frontend
