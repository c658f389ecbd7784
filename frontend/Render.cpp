// Turning the solved grid into the output text.
#include "frontend/Render.h"

#include <cstdint>
#include <cstring>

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
  // Eight cells at a time: each byte 0, 1 or 2 becomes '?' (63), '.' (63 - 17) or '#'
  // (63 - 28), with no carry between the bytes.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  std::size_t i = 0;
  for (; i + 8 <= row.size(); i += 8) {
    std::uint64_t cells = 0;
    std::memcpy(&cells, row.data() + i, 8);
    const std::uint64_t black = cells & kOnes;
    const std::uint64_t white = (cells >> 1) & kOnes;
    const std::uint64_t chars = kOnes * '?' - black * ('?' - '.') - white * ('?' - '#');
    std::memcpy(out + i, &chars, 8);
  }
  for (; i < row.size(); ++i) out[i] = cellChar(row[i]);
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
