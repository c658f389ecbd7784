// Lines written as letters in tests and fuzzers: U for Unknown, B for Black, W for White.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "solver/Nonogram.h"

namespace reference {

// The line the letters spell; any letter other than B and W is an Unknown cell.
inline nonogram::Line parse(std::string_view letters) {
  nonogram::Line line;
  for (const char letter : letters) {
    line.push_back(letter == 'B'   ? nonogram::Cell::Black
                   : letter == 'W' ? nonogram::Cell::White
                                   : nonogram::Cell::Unknown);
  }
  return line;
}

// The letters of a line, one per cell.
inline std::string letters(std::span<const nonogram::Cell> line) {
  std::string text;
  for (const nonogram::Cell cell : line) {
    text += cell == nonogram::Cell::Black ? 'B' : cell == nonogram::Cell::White ? 'W' : 'U';
  }
  return text;
}

}  // namespace reference
