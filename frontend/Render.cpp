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

void renderRow(std::span<const nonogram::Cell> row, char* out) {
  static_assert(static_cast<int>(nonogram::Cell::Unknown) == 0 &&
                static_cast<int>(nonogram::Cell::Black) == 1 &&
                static_cast<int>(nonogram::Cell::White) == 2);
  // Each cell c of 0, 1 or 2 becomes 63 - 17 * c, and 6 more for 2: '?' (63), '.' (46) or '#'
  // (35). Arithmetic alone, which compilers do for many cells at once in vector registers.
  static_assert('?' - '.' == 17 && '?' - 2 * 17 + 6 == '#');
  const nonogram::Cell* const cells = row.data();
  const std::size_t n = row.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned>(cells[i]);
    out[i] = static_cast<char>('?' - 17 * c + 3 * (c & 2));
  }
}

void appendRow(std::string& text, std::span<const nonogram::Cell> row) {
  const std::size_t start = text.size();
  text.resize(start + row.size() + 1);
  renderRow(row, text.data() + start);
  text.back() = '\n';
}

std::string renderGrid(const nonogram::Grid& grid) {
  std::string text;
  text.reserve(grid.rows * (grid.cols + 1));
  for (nonogram::Index r = 0; r < grid.rows; ++r) appendRow(text, grid.row(r));
  return text;
}

}  // namespace frontend
