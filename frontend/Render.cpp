// Turning the solved grid into the output text.
#include "frontend/Render.h"

#include <cstdint>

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
  // Indexed by the cell's value, so that a row is a plain loop without branches.
  static constexpr char kChars[4] = {'?', '.', '#', '?'};
  static_assert(static_cast<int>(nonogram::Cell::Unknown) == 0 &&
                static_cast<int>(nonogram::Cell::Black) == 1 &&
                static_cast<int>(nonogram::Cell::White) == 2);
  const std::size_t start = text.size();
  text.resize(start + row.size() + 1);
  char* out = text.data() + start;
  for (const nonogram::Cell cell : row) *out++ = kChars[static_cast<std::uint8_t>(cell) & 3];
  *out = '\n';
}

std::string renderGrid(const nonogram::Grid& grid) {
  std::string text;
  text.reserve(grid.rows * (grid.cols + 1));
  for (nonogram::Index r = 0; r < grid.rows; ++r) appendRow(text, grid.row(r));
  return text;
}

}  // namespace frontend
