// The fit test against the solver's own line logic, which throws when a line cannot match.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "checker/LineFit.h"
#include "reference/Enumeration.h"

namespace {

using nonogram::Cell;

TEST(LineFit, AgreesWithLineLogicOnRandomLines) {
  std::mt19937 random(64);
  nonogram::LineScratch scratch;
  int fitting = 0;
  int failing = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = round % 50 == 0 ? 64 : 1 + random() % (round % 3 == 0 ? 63 : 30);
    // Clues mostly from a picture, so that a good share of the lines fit.
    nonogram::Line picture(length);
    const unsigned percent = 20 + random() % 60;
    for (Cell& cell : picture) cell = random() % 100 < percent ? Cell::Black : Cell::White;
    nonogram::LineDefinition clue = reference::blackRuns(picture);
    if (round % 7 == 0 && !clue.empty()) clue[random() % clue.size()] += 1;
    if (round % 11 == 0) clue.push_back(static_cast<std::int32_t>(random() % 3));
    // Some cells decided, from the picture or at random.
    nonogram::Line line(length, Cell::Unknown);
    std::uint64_t black = 0;
    std::uint64_t white = 0;
    const unsigned decided = random() % 100;
    for (std::size_t i = 0; i < length; ++i) {
      if (random() % 100 >= decided) continue;
      Cell value = picture[i];
      if (random() % 8 == 0) value = value == Cell::Black ? Cell::White : Cell::Black;
      line[i] = value;
      (value == Cell::Black ? black : white) |= std::uint64_t{1} << i;
    }
    bool solvable = true;
    nonogram::Line out(length);
    try {
      nonogram::solveLine(clue, line, out, scratch);
    } catch (const nonogram::NoSolution&) {
      solvable = false;
    }
    std::string text;
    for (const Cell cell : line)
      text += cell == Cell::Black ? '.' : cell == Cell::White ? '#' : '?';
    for (const std::int32_t entry : clue) text += ' ' + std::to_string(entry);
    ASSERT_EQ(checker::fits(clue, length, black, white), solvable) << text;
    ++(solvable ? fitting : failing);
  }
  EXPECT_GT(fitting, 2000);
  EXPECT_GT(failing, 2000);
}

}  // namespace
