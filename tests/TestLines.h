// The fast line solvers' answers and the lines they were given, in letters, for tests and fuzzers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reference/Letters.h"
#include "solver/Nonogram.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Placement.h"

namespace testlines {

// A definition and a line as a test failure shows them: "[2 1] on UBUWU".
inline std::string describe(std::span<const std::int32_t> definition,
                            std::span<const nonogram::Cell> line) {
  std::string text = "[";
  for (std::size_t i = 0; i < definition.size(); ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(definition[i]);
  }
  return text + "] on " + reference::letters(line);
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
  return reference::letters(out);
}

// solveLinePlanes's answer in letters, on `line` held as bit sets (cell i at bit i, with a
// spare word past the line) from `part`, which the solve narrows: the line with the cells it
// decided, "fail" when it finds no completion, or "!" when it decides a cell that is not
// Unknown, decides one both ways or decides one past the line.
inline std::string planesAnswer(std::span<const std::int32_t> definition,
                                const nonogram::Line& line, nonogram::OpenPart& part,
                                nonogram::LineScratch& scratch,
                                std::vector<nonogram::Cell>& cells) {
  const std::size_t words = line.size() / 64 + 2;
  std::vector<std::uint64_t> black(words), white(words), toBlack(words), toWhite(words);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == nonogram::Cell::Black) black[i / 64] |= std::uint64_t{1} << (i % 64);
    if (line[i] == nonogram::Cell::White) white[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  if (nonogram::solveLinePlanes(definition, black.data(), white.data(), part, toBlack.data(),
                                toWhite.data(), scratch,
                                cells) == nonogram::LineStatus::NoCompletion) {
    return "fail";
  }
  nonogram::Line out = line;
  for (std::size_t i = 0; i < words * 64; ++i) {
    const bool blackNow = ((toBlack[i / 64] >> (i % 64)) & 1U) != 0;
    const bool whiteNow = ((toWhite[i / 64] >> (i % 64)) & 1U) != 0;
    if (!blackNow && !whiteNow) continue;
    if (i >= line.size() || line[i] != nonogram::Cell::Unknown || (blackNow && whiteNow)) {
      return "!";
    }
    out[i] = blackNow ? nonogram::Cell::Black : nonogram::Cell::White;
  }
  return reference::letters(out);
}

}  // namespace testlines
