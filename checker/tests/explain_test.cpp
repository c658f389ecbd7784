// The solve in steps replayed against the slow line solver, the difficulty grades of puzzles
// made for each, hints from partly filled grids and the inputs of a failed line.
#include "checker/explain/Explain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "checker/Formats.h"
#include "checker/tests/RandomPuzzle.h"
#include "reference/Solvers.h"

namespace {

using checker::Verdict;
using checker::explain::By;
using checker::explain::Step;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::Index;

const auto kNoLimit = checker::Clock::now() + std::chrono::hours(1);

checker::Puzzle consolePuzzle(const std::string& text) {
  auto entries = checker::readPuzzles(text, "", checker::Format::Console);
  EXPECT_EQ(entries.size(), 1U);
  EXPECT_TRUE(entries.front().puzzle) << entries.front().error;
  return std::move(*entries.front().puzzle);
}

using checker::testing::cluesOf;

// The cells of line `line` of `grid`, and where they sit.
std::vector<Index> cellsOf(const Grid& grid, Index line) {
  std::vector<Index> cells;
  if (line < grid.rows) {
    for (Index c = 0; c < grid.cols; ++c) cells.push_back(grid.index(line, c));
  } else {
    for (Index r = 0; r < grid.rows; ++r) cells.push_back(grid.index(r, line - grid.rows));
  }
  return cells;
}

// Line logic by the slow solver, passes to the end, from `grid`: false when a line fails.
bool slowLineLogic(const checker::Puzzle& puzzle, const Grid& grid) {
  return reference::iteratePasses(
             puzzle.rows, puzzle.cols, grid,
             [](const nonogram::LineDefinition& clue, const nonogram::Line& line) {
               return reference::solveLine(clue, line);
             })
      .has_value();
}

// Replays `steps` from the empty grid: each line step decides exactly the cells the slow line
// solver newly decides on its line, each depth-1 probe's other value fails under slow line
// logic, and every cell is decided once. Returns where the steps end.
Grid replay(const checker::Puzzle& puzzle, const std::vector<Step>& steps, const Grid* solution,
            const std::string& name) {
  Grid grid(puzzle.rows.size(), puzzle.cols.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(name + " step " + std::to_string(i));
    if (step.by == By::Line) {
      const std::vector<Index> cells = cellsOf(grid, step.line);
      if (cells.size() <= 14) {
        nonogram::Line line;
        for (const Index cell : cells) line.push_back(grid.cells[cell]);
        const auto& clue =
            step.line < grid.rows ? puzzle.rows[step.line] : puzzle.cols[step.line - grid.rows];
        const auto solved = reference::solveLine(clue, line);
        EXPECT_TRUE(solved.has_value());
        if (!solved) return grid;
        std::vector<checker::explain::Decided> expected;
        for (std::size_t p = 0; p < cells.size(); ++p) {
          if (line[p] != (*solved)[p]) expected.push_back({cells[p], (*solved)[p]});
        }
        EXPECT_EQ(step.cells, expected);
      }
    } else {
      EXPECT_EQ(step.cells.size(), 1U);
      EXPECT_NE(solution, nullptr);
      if (solution == nullptr) return grid;
      EXPECT_EQ(step.cells.front().value, solution->cells[step.cells.front().cell]);
      if (step.probe) {
        EXPECT_EQ(step.probe->cell, step.cells.front().cell);
        EXPECT_NE(step.probe->tried, step.cells.front().value);
        if (step.probe->depth == 1 && grid.cells.size() <= 64) {
          Grid tried = grid;
          tried.cells[step.probe->cell] = step.probe->tried;
          EXPECT_FALSE(slowLineLogic(puzzle, tried));
        }
      }
    }
    for (const auto& cell : step.cells) {
      EXPECT_EQ(grid.cells[cell.cell], Cell::Unknown);
      grid.cells[cell.cell] = cell.value;
    }
  }
  return grid;
}

void checkReplay(const checker::Puzzle& puzzle, const std::string& name) {
  const checker::CheckResult result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit);
  checker::explain::Request request;
  request.steps = true;
  const auto explanation = checker::explain::explainPuzzle(puzzle, result, request, kNoLimit);
  switch (result.verdict) {
    case Verdict::Line:
    case Verdict::Unique:
      EXPECT_EQ(replay(puzzle, explanation.steps, &result.solutions.front(), name),
                result.solutions.front())
          << name;
      EXPECT_NE(explanation.level, 0) << name;
      EXPECT_EQ(explanation.level == 1 || explanation.level == 2, result.verdict == Verdict::Line)
          << name;
      break;
    case Verdict::Multiple:
      EXPECT_EQ(replay(puzzle, explanation.steps, nullptr, name), result.lineGrid) << name;
      EXPECT_EQ(explanation.level, 0) << name;
      break;
    default:
      EXPECT_EQ(explanation.level, 0) << name;
  }
}

// Random pictures up to 6 x 6, so that every line is short enough for the slow solver.
TEST(Explain, StepsReplayOnRandomPuzzles) {
  std::mt19937 random(2026);
  for (int round = 0; round < 600; ++round) {
    const Index rows = 2 + random() % 5;
    const Index cols = 2 + random() % 5;
    const unsigned percent = 25 + random() % 50;
    Grid picture(rows, cols);
    for (Cell& cell : picture.cells) cell = random() % 100 < percent ? Cell::Black : Cell::White;
    checkReplay(cluesOf(picture), "random " + std::to_string(round));
  }
}

// The first shared puzzles of each kind, whose lines are longer: the fast solver's steps still
// decide each cell once and end on the solution or the stall grid.
TEST(Explain, StepsReplayOnSharedPuzzles) {
  const std::filesystem::path folder = CHECKER_SHARED_DIR "/puzzles";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared puzzles at " << folder;
  int checked = 0;
  for (const char* name : {"jwilk-data000.txt", "jwilk-data001.txt", "jwilk-data002.txt",
                           "jwilk-data010.txt", "jwilk-data020.txt", "picross-domino_logic-2.txt",
                           "picross-domino_logic-3.txt", "survey-edge23.txt"}) {
    std::ifstream in(folder / name);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    checkReplay(consolePuzzle(text.str()), name);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Puzzles found for each grade: the grade and what it rests on.
TEST(Explain, DifficultyLevels) {
  const struct {
    const char* puzzle;  // console text, or the name of a shared puzzle
    int level;
    int depth;
  } cases[] = {
      {"1 1,3,3,2 1\n1 1,3,2,4\n", 1, 0},
      {"2,3 3,2 1 1,1 2 1,2 2 1,1 2 1,1 3,2 1 1 1\n2 1,1 1 1,2 1,1 1,1 1,3 1,1 4,7,1,1 2 1\n", 2,
       0},
      {"1,3,1,3,1\n2,1 1,1 2,1 1\n", 3, 1},
      {"2 1,2,2 3,2 2,1 2,1 1 1\n1,1 1,1 3,1 1,1,6,4\n", 3, 1},
      {"picross-domino_logic-2.txt", 4, 1},  // many probes
      {"picross-domino_logic-3.txt", 4, 2},
      {"picross-domino_logic-5.txt", 5, 2},
      {"1\n1\n", 1, 0},
  };
  for (const auto& c : cases) {
    std::string text = c.puzzle;
    if (text.find('\n') == std::string::npos) {
      std::ifstream in(std::filesystem::path(CHECKER_SHARED_DIR "/puzzles") / text);
      if (!in) {
        std::cout << "skipped (no shared puzzle): " << text << "\n";
        continue;
      }
      std::ostringstream read;
      read << in.rdbuf();
      text = read.str();
    }
    const checker::Puzzle puzzle = consolePuzzle(text);
    const auto result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit);
    const auto explanation = checker::explain::explainPuzzle(puzzle, result, {}, kNoLimit);
    EXPECT_EQ(explanation.level, c.level) << c.puzzle;
    EXPECT_EQ(explanation.effort.depth, c.depth) << c.puzzle;
  }
}

// Hints from grids that agree with the solution in random cells: a step whose cells are the
// solution's; from grids with cells flipped: exactly those cells.
TEST(Explain, HintsFromPartlyFilledGrids) {
  std::mt19937 random(7);
  int hinted = 0;
  for (int round = 0; round < 300; ++round) {
    Grid picture(2 + random() % 5, 2 + random() % 5);
    for (Cell& cell : picture.cells) cell = random() % 2 == 0 ? Cell::Black : Cell::White;
    const checker::Puzzle puzzle = cluesOf(picture);
    const auto result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit);
    if (result.verdict != Verdict::Line && result.verdict != Verdict::Unique) continue;
    const Grid& solution = result.solutions.front();
    Grid from = solution;
    for (Cell& cell : from.cells) {
      if (random() % 3 != 0) cell = Cell::Unknown;
    }
    checker::explain::Request request;
    request.from = from;
    auto explanation = checker::explain::explainPuzzle(puzzle, result, request, kNoLimit);
    const bool complete = std::count(from.cells.begin(), from.cells.end(), Cell::Unknown) == 0;
    EXPECT_EQ(explanation.hint.has_value(), !complete) << round;
    if (explanation.hint) {
      ++hinted;
      EXPECT_FALSE(explanation.hint->cells.empty()) << round;
      for (const auto& cell : explanation.hint->cells) {
        EXPECT_EQ(from.cells[cell.cell], Cell::Unknown) << round;
        EXPECT_EQ(cell.value, solution.cells[cell.cell]) << round;
      }
    }
    const Index flipped = random() % from.cells.size();
    request.from->cells[flipped] =
        solution.cells[flipped] == Cell::Black ? Cell::White : Cell::Black;
    explanation = checker::explain::explainPuzzle(puzzle, result, request, kNoLimit);
    EXPECT_FALSE(explanation.hint) << round;
    ASSERT_EQ(explanation.wrong.size(), 1U) << round;
    EXPECT_EQ(explanation.wrong.front().cell, flipped) << round;
    EXPECT_EQ(explanation.wrong.front().value, solution.cells[flipped]) << round;
  }
  EXPECT_GT(hinted, 50);
}

// The grids --from reads, and the exact messages for those it refuses.
TEST(Explain, ReadGrid) {
  const struct {
    const char* text;
    const char* error;  // empty: read
  } cases[] = {
      {".#?\n?.#\n", ""},
      {".#?\r\n?.#\r\n", ""},
      {".#?\n?.#", ""},
      {"", "the grid has no rows"},
      {"\n", "line 1 is empty"},
      {".#?\n?.\n", "line 2 has 2 cells, line 1 has 3"},
      {".#?\n?x#\n", "line 2, column 2: 'x' is not . (filled), # (empty) or ? (unknown)"},
      {". ?\n", "line 1, column 2: byte 0x20 is not . (filled), # (empty) or ? (unknown)"},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      const Grid grid = checker::explain::readGrid(c.text);
      EXPECT_EQ(grid.rows, 2U) << c.text;
      EXPECT_EQ(grid.at(1, 1), Cell::Black) << c.text;
    } catch (const std::invalid_argument& failure) {
      error = failure.what();
    }
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The failed line and the cells its crossing lines gave it.
TEST(Explain, ContradictionInputs) {
  // Columns [1], [1], [1] fill the three cells of row 2 (row [1] there): row 2 fails on them.
  const checker::Puzzle puzzle = consolePuzzle("0,1,0\n1,1,1\n");
  const auto result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit);
  ASSERT_EQ(result.verdict, Verdict::Contradiction);
  const auto explanation = checker::explain::explainPuzzle(puzzle, result, {}, kNoLimit);
  ASSERT_TRUE(explanation.failedLine);
  EXPECT_EQ(explanation.failedLine, result.failedLine);
  EXPECT_LE(explanation.received.size(), 3U);
  for (const auto& cell : explanation.received) {
    const Index line = *explanation.failedLine;
    const bool inLine = line < 3 ? cell.cell / 3 == line : cell.cell % 3 == line - 3;
    EXPECT_TRUE(inLine);
    EXPECT_NE(cell.from, line);
  }
  EXPECT_EQ(checker::explain::receivedText(explanation).empty(), explanation.received.empty());
}

}  // namespace
