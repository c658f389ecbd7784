// Lines written as letters in tests: U for Unknown, B for Black, W for White.
#pragma once

#include <string>
#include <string_view>

#include "solver/Nonogram.h"

namespace testlines {

inline nonogram::Line parse(std::string_view letters) {
  nonogram::Line line;
  for (const char letter : letters) {
    line.push_back(letter == 'B'   ? nonogram::Cell::Black
                   : letter == 'W' ? nonogram::Cell::White
                                   : nonogram::Cell::Unknown);
  }
  return line;
}

inline std::string letters(std::span<const nonogram::Cell> line) {
  std::string text;
  for (const nonogram::Cell cell : line) {
    text += cell == nonogram::Cell::Black ? 'B' : cell == nonogram::Cell::White ? 'W' : 'U';
  }
  return text;
}

}  // namespace testlines
