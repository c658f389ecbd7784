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
  // '?' less 17 for Black ('.') and 28 for White ('#'): comparisons and arithmetic alone, which
  // compilers do for many cells at once in vector registers.
  static_assert('?' - '.' == 17 && '?' - '#' == 28);
  const nonogram::Cell* const cells = row.data();
  const std::size_t n = row.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto black =
        static_cast<unsigned char>(-static_cast<int>(cells[i] == nonogram::Cell::Black));
    const auto white =
        static_cast<unsigned char>(-static_cast<int>(cells[i] == nonogram::Cell::White));
    out[i] = static_cast<char>('?' - (black & 17) - (white & 28));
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
