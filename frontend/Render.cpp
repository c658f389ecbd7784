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
  // A word of cells at a time: each byte c of 0, 1 or 2 becomes 63 - 17 * c, and 6 more for 2:
  // '?' (63), '.' (46) or '#' (35), with no carry or borrow between the bytes. Two words a round.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  static_assert('?' - '.' == 17 && '?' - 2 * 17 + 6 == '#');
  const auto chars = [](std::uint64_t cells) {
    return kOnes * '?' - cells * 17 + (cells & (kOnes * 2)) * 3;
  };
  const nonogram::Cell* const cells = row.data();
  const std::size_t n = row.size();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    std::uint64_t words[2];
    std::memcpy(words, cells + i, sizeof words);
    words[0] = chars(words[0]);
    words[1] = chars(words[1]);
    std::memcpy(out + i, words, sizeof words);
  }
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells + i, sizeof word);
    word = chars(word);
    std::memcpy(out + i, &word, sizeof word);
  }
  for (; i < n; ++i) out[i] = cellChar(cells[i]);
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
