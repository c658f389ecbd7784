// The grid solver against the plain iteration of full row and column passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "reference/Enumeration.h"
#include "reference/Letters.h"
#include "reference/Solvers.h"
#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/grid/GridSolver.h"
#include "tests/TestLines.h"

namespace {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;
using Definitions = std::vector<LineDefinition>;

// The grid as rows of letters joined by "/", or "fail" when the solve throws NoSolution.
std::string letters(const std::optional<Grid>& grid) {
  if (!grid) return "fail";
  std::string text;
  for (nonogram::Index r = 0; r < grid->rows; ++r) {
    if (r > 0) text += '/';
    text += reference::letters(grid->row(r));
  }
  return text;
}

std::optional<Grid> fastSolve(const Definitions& rowDefs, const Definitions& colDefs) {
  try {
    return nonogram::solvePuzzle(rowDefs, colDefs);
  } catch (const nonogram::NoSolution&) {
    return std::nullopt;
  }
}

TEST(SolvePuzzle, WorkedCases) {
  struct Case {
    Definitions rowDefs;
    Definitions colDefs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{3}, {3}}, {{2}, {2}, {2}}, "BBB/BBB"},
      {{{1}, {1}}, {{1}, {1}}, "UU/UU"},
      {{{3}, {1}, {3}}, {{1, 1}, {3}, {1, 1}}, "BBB/WBW/BBB"},
      {{{1}, {2}, {3}, {1, 1}}, {{1}, {3}, {2}, {1, 1}}, "WWWB/WBBW/BBBW/WBWB"},
      {{{2}, {1}, {1, 1}, {1, 1}}, {{3}, {1}, {1, 1}, {1}}, "WBBW/BWWW/BWUU/BWUU"},
      {{{1}, {1}}, {{2}, {2}}, "fail"},
      {{{2}}, {{1}, {}}, "fail"},
      {{{3}}, {{}, {}}, "fail"},
      {{}, {{1}, {2}}, ""},
      {{{}, {}}, {}, ""},
      {{{1}}, {}, "fail"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letters(fastSolve(c.rowDefs, c.colDefs)), c.expected) << "expected " << c.expected;
    EXPECT_EQ(letters(reference::solvePuzzle(c.rowDefs, c.colDefs)), c.expected)
        << "reference, expected " << c.expected;
  }
}

TEST(SolveGrid, ResultIsStable) {
  const Definitions rowDefs = {{2}, {1}, {1, 1}, {1, 1}};
  const Definitions colDefs = {{3}, {1}, {1, 1}, {1}};
  const Grid solved = nonogram::solvePuzzle(rowDefs, colDefs);
  EXPECT_EQ(nonogram::solveGrid(rowDefs, colDefs, solved), solved);
}

TEST(SolveGrid, RejectsAGridOfAnotherShape) {
  const Definitions rowDefs = {{1}, {1}};
  const Definitions colDefs = {{1}, {1}, {}};
  struct Case {
    Grid grid;
    std::string message;
  };
  Grid cellsMissing(2, 3);
  cellsMissing.cells.pop_back();
  Grid cellsOver(2, 3);
  cellsOver.cells.push_back(Cell::Unknown);
  std::vector<Case> cases;
  cases.push_back({Grid(3, 2), "the grid has 3 rows of 2 cells and 6 cells in all"});
  cases.push_back({Grid(2, 2), "the grid has 2 rows of 2 cells and 4 cells in all"});
  cases.push_back({Grid(), "the grid has 0 rows of 0 cells and 0 cells in all"});
  cases.push_back({cellsMissing, "the grid has 2 rows of 3 cells and 5 cells in all"});
  cases.push_back({cellsOver, "the grid has 2 rows of 3 cells and 7 cells in all"});
  for (const Case& c : cases) {
    try {
      nonogram::solveGrid(rowDefs, colDefs, c.grid);
      ADD_FAILURE() << "no exception: " << c.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "solveGrid: " + c.message + "; the definitions ask for 2 rows of 3 cells");
    }
  }
  EXPECT_NO_THROW(nonogram::solveGrid(rowDefs, colDefs, Grid(2, 3)));
}

// The clues of `picture`: its rows' definitions and its columns'.
std::pair<Definitions, Definitions> cluesOf(const Grid& picture) {
  Definitions rowDefs;
  Definitions colDefs;
  for (std::size_t r = 0; r < picture.rows; ++r) {
    rowDefs.push_back(reference::blackRuns(picture.row(r)));
  }
  for (std::size_t c = 0; c < picture.cols; ++c) {
    nonogram::Line column;
    for (std::size_t r = 0; r < picture.rows; ++r) column.push_back(picture.at(r, c));
    colDefs.push_back(reference::blackRuns(column));
  }
  return {rowDefs, colDefs};
}

// Changes one definition at random: a run added or one run made longer (often contradictory).
void alterOneDefinition(std::mt19937& random, Definitions& rowDefs, Definitions& colDefs) {
  Definitions& defs = random() % 2 ? rowDefs : colDefs;
  LineDefinition& definition = defs[random() % defs.size()];
  if (definition.empty() || random() % 2) {
    definition.push_back(1);
  } else {
    definition[random() % definition.size()] += 1;
  }
}

// Whether every decided cell of `grid` agrees with `picture`.
bool agreesWith(const Grid& grid, const Grid& picture) {
  for (std::size_t i = 0; i < grid.cells.size(); ++i) {
    if (grid.cells[i] != Cell::Unknown && grid.cells[i] != picture.cells[i]) return false;
  }
  return true;
}

// Random puzzles of up to 6 by 6 cells: the clues of a random picture (solvable), sometimes
// with one definition changed (often contradictory). The fast solver must give the plain
// iteration's grid or fail exactly when it fails; a puzzle made from a picture never fails,
// and its solved grid agrees with the picture wherever it is decided.
TEST(SolvePuzzle, AgreesWithPlainIterationOnRandomPuzzles) {
  std::mt19937 random(7);
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t rows = 1 + random() % 6;
    const std::size_t cols = 1 + random() % 6;
    const unsigned density = 20 + random() % 61;
    Grid picture(rows, cols);
    for (Cell& cell : picture.cells) cell = random() % 100 < density ? Cell::Black : Cell::White;
    auto [rowDefs, colDefs] = cluesOf(picture);
    const bool altered = random() % 3 == 0;
    if (altered) {
      alterOneDefinition(random, rowDefs, colDefs);
    }
    const auto fast = fastSolve(rowDefs, colDefs);
    const auto expected = reference::solvePuzzle(rowDefs, colDefs);
    ASSERT_EQ(letters(fast), letters(expected)) << "round " << round;
    if (!altered) {
      ASSERT_TRUE(fast.has_value()) << "round " << round;
      ASSERT_TRUE(agreesWith(*fast, picture)) << "round " << round;
    }
    failures += fast ? 0 : 1;
  }
  EXPECT_GT(failures, 100) << "too few contradictory puzzles to test failing";
}

// Grids of rows and columns in [minRows, maxRows] and [minCols, maxCols].
struct Shape {
  std::size_t minRows, maxRows, minCols, maxCols;

  std::pair<std::size_t, std::size_t> draw(std::mt19937& random) const {
    const std::size_t rows = minRows + random() % (maxRows - minRows + 1);
    const std::size_t cols = minCols + random() % (maxCols - minCols + 1);
    return {rows, cols};
  }
};

// Solves from `start` by `solve(rowDefs, colDefs, progress)`, which may throw NoSolution, and
// checks the grid, or the failure, against the plain iteration, and the progress's count of
// decided cells against the grid. `failed` tells whether the solve failed.
template <typename Solve>
void checkAgainstPlainIteration(const Definitions& rowDefs, const Definitions& colDefs,
                                const Grid& start, const std::string& shown, const Solve& solve,
                                bool& failed) {
  std::optional<Grid> fast;
  nonogram::Progress progress;
  try {
    fast = solve(rowDefs, colDefs, progress);
  } catch (const nonogram::NoSolution&) {
  }
  failed = !fast;
  ASSERT_EQ(letters(fast), letters(reference::solveGridByStates(rowDefs, colDefs, start))) << shown;
  if (fast) {
    const auto decided = static_cast<std::size_t>(std::count_if(
        fast->cells.begin(), fast->cells.end(), [](Cell cell) { return cell != Cell::Unknown; }));
    ASSERT_EQ(progress.cellsDecided, decided) << shown;
  }
}

// Random pictures in the shapes that take the grid solver's other paths: lines longer than a
// word of cells or of line flags, a single row or column (the grid's two layouts are then the
// same bytes), rows on either side of the longest that are kept as bit sets, some cells given
// at the start (now and then one of them wrong) and some definitions changed. The grid and the
// failure must be those of the plain iteration, both from the grid kept as bit sets and as
// cells, and the progress must count the result's decided cells.
TEST(SolveGrid, AgreesWithPlainIterationOnLongerShapes) {
  std::mt19937 random(13);
  const std::vector<Shape> shapes = {
      {1, 1, 1, 150},  {1, 150, 1, 1},   {2, 3, 60, 140},
      {60, 140, 2, 3}, {20, 70, 20, 70}, {2, 3, 500, 524},
  };
  int failures = 0;
  for (int round = 0; round < 1200; ++round) {
    const Shape& shape = shapes[round % shapes.size()];
    const auto [rows, cols] = shape.draw(random);
    const unsigned density = 30 + random() % 61;
    Grid picture(rows, cols);
    for (Cell& cell : picture.cells) cell = random() % 100 < density ? Cell::Black : Cell::White;
    auto [rowDefs, colDefs] = cluesOf(picture);
    Grid start(rows, cols);
    if (random() % 2) {
      const unsigned given = random() % 30;
      for (std::size_t i = 0; i < start.cells.size(); ++i) {
        if (random() % 100 < given) start.cells[i] = picture.cells[i];
      }
      if (random() % 4 == 0) {
        Cell& cell = start.cells[random() % start.cells.size()];
        cell = cell == Cell::Black ? Cell::White : Cell::Black;
      }
    }
    if (random() % 4 == 0) {
      alterOneDefinition(random, rowDefs, colDefs);
    }
    const std::string shown =
        std::to_string(rows) + "x" + std::to_string(cols) + ", round " + std::to_string(round);
    bool failed = false;
    ASSERT_NO_FATAL_FAILURE(checkAgainstPlainIteration(
        rowDefs, colDefs, start, shown,
        [&](const Definitions& rows, const Definitions& cols, nonogram::Progress& progress) {
          return nonogram::solveGrid(nonogram::Clues(rows), nonogram::Clues(cols), start,
                                     {{}, &progress});
        },
        failed));
    failures += failed ? 1 : 0;
    // The same grids kept as cells, as grids with longer lines are.
    ASSERT_NO_FATAL_FAILURE(checkAgainstPlainIteration(
        rowDefs, colDefs, start, shown + ", as cells",
        [&](const Definitions& rows, const Definitions& cols, nonogram::Progress& progress) {
          return nonogram::solveGridReaching(nonogram::Clues(rows), nonogram::Clues(cols), start,
                                             nonogram::tuning::kEndsReach, {}, &progress);
        },
        failed));
  }
  EXPECT_GT(failures, 100) << "too few contradictory puzzles to test failing";
}

// A definition for a line of n cells whose runs leave it exactly `slack` cells to spare (or
// fewer when even runs of one cell take more), in pieces drawn at random.
LineDefinition packedDefinition(std::mt19937& random, std::size_t n, std::size_t slack) {
  LineDefinition definition;
  std::size_t left = n - std::min(slack, n);  // the cells the runs and their separators take
  while (left > 0) {
    const std::size_t length = 1 + random() % std::min<std::size_t>(left, 12);
    definition.push_back(static_cast<std::int32_t>(length));
    left -= length;
    if (left > 0) --left;  // the separator, or a run of one cell less when it does not fit
  }
  return definition;
}

// A grid without decided cells has every line's first solve decided by its definition alone.
// The clues of random pictures with up to three definitions of other kinds (packed with little
// or no slack, empty, with an entry of 0 or too many runs), in shapes with one row or column, long
// lines and square ones: the grid, the failure and the progress must be those of the plain
// iteration.
TEST(SolvePuzzle, FirstPassFromABlankGridAgreesWithPlainIteration) {
  std::mt19937 random(29);
  const std::vector<Shape> shapes = {
      {1, 1, 1, 140}, {1, 140, 1, 1}, {2, 4, 60, 140}, {60, 140, 2, 4}, {5, 70, 5, 70},
  };
  int failures = 0;
  int decidedFirst = 0;
  for (int round = 0; round < 1000; ++round) {
    const Shape& shape = shapes[round % shapes.size()];
    const auto [rows, cols] = shape.draw(random);
    Grid picture(rows, cols);
    const unsigned density = 30 + random() % 61;
    for (Cell& cell : picture.cells) cell = random() % 100 < density ? Cell::Black : Cell::White;
    auto [rowDefs, colDefs] = cluesOf(picture);
    // Up to three lines' definitions of another kind.
    for (unsigned change = random() % 4; change > 0; --change) {
      const bool row = random() % 2 == 0;
      Definitions& defs = row ? rowDefs : colDefs;
      const std::size_t n = row ? cols : rows;
      LineDefinition& definition = defs[random() % defs.size()];
      switch (random() % 6) {
        case 0:
          definition = packedDefinition(random, n, random() % 3);
          break;
        case 1:
          definition = packedDefinition(random, n, random() % (n / 2 + 1));
          break;
        case 2:
          definition.clear();
          break;
        case 3:
          definition.insert(definition.begin() + random() % (definition.size() + 1), 0);
          break;
        case 4:
          definition = packedDefinition(random, n + 2, 0);
          break;
        default:
          definition = packedDefinition(random, n, 0);
          break;
      }
    }
    const std::string shown =
        std::to_string(rows) + "x" + std::to_string(cols) + ", round " + std::to_string(round);
    std::optional<Grid> fast;
    nonogram::Progress progress;
    try {
      fast = nonogram::solvePuzzle(nonogram::Clues(rowDefs), nonogram::Clues(colDefs),
                                   {{}, &progress});
    } catch (const nonogram::NoSolution&) {
    }
    const std::string expected =
        letters(reference::solveGridByStates(rowDefs, colDefs, Grid(rows, cols)));
    ASSERT_EQ(letters(fast), expected) << shown;
    // The same from a blank grid kept as cells, as grids with longer lines are.
    std::optional<Grid> asCells;
    try {
      asCells = nonogram::solveGridReaching(nonogram::Clues(rowDefs), nonogram::Clues(colDefs),
                                            Grid(rows, cols), nonogram::tuning::kEndsReach);
    } catch (const nonogram::NoSolution&) {
    }
    ASSERT_EQ(letters(asCells), expected) << shown << ", as cells";
    if (fast) {
      const auto decided = static_cast<std::size_t>(std::count_if(
          fast->cells.begin(), fast->cells.end(), [](Cell cell) { return cell != Cell::Unknown; }));
      ASSERT_EQ(progress.cellsDecided, decided) << shown;
      decidedFirst += decided != 0 ? 1 : 0;
    }
    failures += fast ? 0 : 1;
  }
  EXPECT_GT(failures, 100) << "too few contradictory puzzles to test failing";
  EXPECT_GT(decidedFirst, 200) << "too few puzzles with decided cells";
}

// Lines of 64 cells or more keep the part that their decided ends leave open and are solved
// only there. Random pictures with many long lines, of which the given cells decide one end
// first (a band of columns at the left, or of rows at the bottom, given from the picture, now
// and then with a wrong cell), and sometimes a definition changed: the grid and the failure
// must be those of the plain iteration.
TEST(SolveGrid, AgreesWithPlainIterationWhenLongLinesAreDecidedAtOneEnd) {
  std::mt19937 random(17);
  int failures = 0;
  for (int round = 0; round < 240; ++round) {
    const std::size_t rows = 64 + random() % 40;
    const std::size_t cols = round % 3 == 0 ? 1 + random() % 8 : 64 + random() % 40;
    const unsigned density = 30 + random() % 61;
    Grid picture(rows, cols);
    for (Cell& cell : picture.cells) cell = random() % 100 < density ? Cell::Black : Cell::White;
    auto [rowDefs, colDefs] = cluesOf(picture);
    Grid start(rows, cols);
    const std::size_t band = random() % 12;
    const bool left = random() % 2;
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < cols; ++c) {
        if (left ? c < band : r + band >= rows) start.cells[r * cols + c] = picture.at(r, c);
      }
    }
    if (random() % 5 == 0) {
      Cell& cell = start.cells[random() % start.cells.size()];
      cell = cell == Cell::Black ? Cell::White : Cell::Black;
    }
    if (random() % 5 == 0) {
      alterOneDefinition(random, rowDefs, colDefs);
    }
    std::optional<Grid> fast;
    try {
      fast = nonogram::solveGrid(rowDefs, colDefs, start);
    } catch (const nonogram::NoSolution&) {
    }
    ASSERT_EQ(letters(fast), letters(reference::solveGridByStates(rowDefs, colDefs, start)))
        << rows << "x" << cols << ", round " << round;
    failures += fast ? 0 : 1;
  }
  EXPECT_GT(failures, 10) << "too few contradictory puzzles to test failing";
}

// Long lines whose whole solve decided cells only near the ends of their open part take their
// ends alone in the next solves, as far in as those cells lay (the reach, or twice, four times
// ... that), and every such line is solved whole again before the grid is done. With a reach of
// a few cells, lines of 64 cells and more (those that keep their open part) do so: random
// pictures, mostly dense enough that line logic decides them slowly from the edges, now and
// then with given cells, a wrong one or a changed definition. The grid and the failure must be
// those of the plain iteration.
TEST(SolveGrid, AgreesWithPlainIterationWhenLinesTakeTheirEndsAlone) {
  std::mt19937 random(19);
  int failures = 0;
  int solved = 0;
  for (int round = 0; round < 300; ++round) {
    const std::size_t rows = 64 + random() % 30;
    const std::size_t cols = round % 4 == 0 ? 1 + random() % 20 : 64 + random() % 30;
    const unsigned density = round % 3 == 0 ? 30 + random() % 61 : 80 + random() % 13;
    const nonogram::Index reach = 1 + random() % 4;
    Grid picture(rows, cols);
    for (Cell& cell : picture.cells) cell = random() % 100 < density ? Cell::Black : Cell::White;
    auto [rowDefs, colDefs] = cluesOf(picture);
    Grid start(rows, cols);
    if (random() % 3 == 0) {
      for (std::size_t i = 0; i < start.cells.size(); ++i) {
        if (random() % 100 < 5) start.cells[i] = picture.cells[i];
      }
      if (random() % 3 == 0) {
        Cell& cell = start.cells[random() % start.cells.size()];
        cell = cell == Cell::Black ? Cell::White : Cell::Black;
      }
    }
    if (random() % 5 == 0) {
      alterOneDefinition(random, rowDefs, colDefs);
    }
    const std::string shown = std::to_string(rows) + "x" + std::to_string(cols) + ", reach " +
                              std::to_string(reach) + ", round " + std::to_string(round);
    bool failed = false;
    ASSERT_NO_FATAL_FAILURE(checkAgainstPlainIteration(
        rowDefs, colDefs, start, shown,
        [&](const Definitions& rows, const Definitions& cols, nonogram::Progress& progress) {
          return nonogram::solveGridReaching(nonogram::Clues(rows), nonogram::Clues(cols), start,
                                             reach, {}, &progress);
        },
        failed));
    failures += failed ? 1 : 0;
    solved += failed ? 0 : 1;
  }
  EXPECT_GT(failures, 25) << "too few contradictory puzzles to test failing";
  EXPECT_GT(solved, 150) << "too few puzzles solved";
}

// The progress a solve reports: what each checkpoint sees never goes back, and at the end it
// counts exactly the result's decided cells; a grid that starts with decided cells counts them.
TEST(SolveGrid, ReportsProgress) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const std::size_t rows = 1 + random() % 12;
    const std::size_t cols = 1 + random() % 12;
    Grid picture(rows, cols);
    for (Cell& cell : picture.cells) cell = random() % 2 ? Cell::Black : Cell::White;
    const auto [rowDefs, colDefs] = cluesOf(picture);
    // Some cells of the picture given at the start.
    Grid start(rows, cols);
    for (std::size_t i = 0; i < start.cells.size(); ++i) {
      if (random() % 4 == 0) start.cells[i] = picture.cells[i];
    }
    nonogram::Progress progress;
    nonogram::Progress seen;
    int checks = 0;
    const nonogram::Checkpoint checkpoint = [&] {
      ASSERT_GE(progress.linesSolved, seen.linesSolved);
      ASSERT_GE(progress.cellsDecided, seen.cellsDecided);
      ASSERT_EQ(progress.cells, rows * cols);
      seen = progress;
      ++checks;
    };
    const Grid solved = nonogram::solveGrid(nonogram::Clues(rowDefs), nonogram::Clues(colDefs),
                                            start, {checkpoint, &progress});
    const auto decided = static_cast<std::size_t>(std::count_if(
        solved.cells.begin(), solved.cells.end(), [](Cell cell) { return cell != Cell::Unknown; }));
    ASSERT_EQ(progress.cellsDecided, decided) << "round " << round;
    ASSERT_EQ(progress.cells, rows * cols);
    ASSERT_GE(progress.linesSolved, static_cast<std::uint64_t>(checks));
    ASSERT_GE(progress.linesSolved, rows + cols);
  }
}

}  // namespace
