// Lines written as letters in tests: U for Unknown, B for Black, W for White.
#pragma once

#include <cstdint>
#include <span>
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

// A definition and a line as a test failure shows them: "[2 1] on UBUWU".
inline std::string describe(std::span<const std::int32_t> definition,
                            std::span<const nonogram::Cell> line) {
  std::string text = "[";
  for (std::size_t i = 0; i < definition.size(); ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(definition[i]);
  }
  return text + "] on " + letters(line);
}

// The fast solver's answer in letters, "fail" when it throws NoSolution.
inline std::string fastAnswer(std::span<const std::int32_t> definition, const nonogram::Line& line,
                              nonogram::LineScratch& scratch) {
  nonogram::Line out(line.size());
  try {
    nonogram::solveLine(definition, line, out, scratch);
  } catch (const nonogram::NoSolution&) {
    return "fail";
  }
  return letters(out);
}

}  // namespace testlines
