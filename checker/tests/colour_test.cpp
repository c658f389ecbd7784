// Colour puzzles in the checker: the search's verdicts against brute force over small random
// colour grids, every colour file of the shared collections, and the reports of colour puzzles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checker/Batch.h"
#include "checker/Report.h"
#include "checker/search/ColourSearch.h"
#include "checker/tests/RandomPuzzle.h"
#include "reference/ColourSolvers.h"

namespace {

using checker::Verdict;
using checker::testing::between;
using nonogram::ColourDefinition;
using nonogram::ColourGrid;

const auto kNoLimit = checker::Clock::now() + std::chrono::hours(1);

// The runs of every row and column of a painting of one colour a cell.
void cluesOfPainting(const ColourGrid& grid, std::vector<ColourDefinition>& rows,
                     std::vector<ColourDefinition>& cols) {
  rows.clear();
  cols.clear();
  const auto painted = [](std::span<const nonogram::Colours> cells) {
    reference::Painted line;
    for (const nonogram::Colours cell : cells) line.push_back(std::countr_zero(cell));
    return reference::colourRuns(line);
  };
  for (nonogram::Index r = 0; r < grid.rows; ++r) rows.push_back(painted(grid.row(r)));
  std::vector<nonogram::Colours> column(grid.rows);
  for (nonogram::Index c = 0; c < grid.cols; ++c) {
    for (nonogram::Index r = 0; r < grid.rows; ++r) column[r] = grid.at(r, c);
    cols.push_back(painted(column));
  }
}

std::string describe(const std::vector<ColourDefinition>& rows,
                     const std::vector<ColourDefinition>& cols) {
  std::string text;
  for (const auto* lines : {&rows, &cols}) {
    for (const ColourDefinition& line : *lines) {
      text += "[";
      for (const nonogram::ColourEntry& entry : line) {
        text += std::to_string(entry.length) + static_cast<char>('a' + entry.colour - 1) + " ";
      }
      text += "]";
    }
    text += " / ";
  }
  return text;
}

// Pictures of up to 4 x 4 cells in 2 or 3 colours, some clues then changed so that many have no
// solution: the verdict agrees with the number of solutions brute force finds, and every
// solution it reports solves the clues.
TEST(CheckerColour, VerdictsAgreeWithBruteForce) {
  std::mt19937 random(20261218);
  constexpr int kRounds = 20000;
  constexpr std::size_t kSide = 4;
  std::size_t counts[6] = {};
  for (int round = 0; round < kRounds; ++round) {
    const std::size_t rows = between(random, 1, kSide);
    const std::size_t cols = between(random, 1, kSide);
    const int colours = static_cast<int>(between(random, 2, 3));
    ColourGrid picture(rows, cols, nonogram::kEmptyColour);
    for (nonogram::Colours& cell : picture.cells) {
      const int colour = static_cast<int>(between(random, 0, static_cast<std::size_t>(colours)));
      cell = between(random, 0, 2) == 0 ? nonogram::kEmptyColour : nonogram::colourBit(colour);
    }
    std::vector<ColourDefinition> rowClues;
    std::vector<ColourDefinition> colClues;
    cluesOfPainting(picture, rowClues, colClues);
    if (between(random, 0, 3) == 0) {
      // One entry recoloured or lengthened: mostly no solution, sometimes another picture's.
      auto& lines = between(random, 0, 1) == 0 ? rowClues : colClues;
      auto& line = lines[between(random, 0, lines.size() - 1)];
      if (line.empty()) {
        line.push_back({1, static_cast<std::uint8_t>(between(random, 1, colours))});
      } else {
        auto& entry = line[between(random, 0, line.size() - 1)];
        if (between(random, 0, 1) == 0) {
          entry.colour = static_cast<std::uint8_t>(between(random, 1, colours));
        } else {
          ++entry.length;
        }
      }
    }
    SCOPED_TRACE(describe(rowClues, colClues));
    const std::vector<ColourGrid> all = reference::allColourSolutions(rowClues, colClues);
    const checker::ColourCheck check = checker::checkColourPuzzle(rowClues, colClues, kNoLimit);
    ++counts[static_cast<std::size_t>(check.verdict)];
    switch (check.verdict) {
      case Verdict::Contradiction:
        ASSERT_TRUE(check.failedLine.has_value());
        EXPECT_LT(*check.failedLine, rowClues.size() + colClues.size());
        [[fallthrough]];
      case Verdict::None:
        EXPECT_TRUE(all.empty());
        EXPECT_TRUE(check.solutions.empty());
        break;
      case Verdict::Line:
      case Verdict::Unique:
        ASSERT_EQ(all.size(), 1u);
        ASSERT_EQ(check.solutions.size(), 1u);
        EXPECT_EQ(check.solutions[0], all[0]);
        break;
      case Verdict::Multiple:
        EXPECT_GE(all.size(), 2u);
        ASSERT_EQ(check.solutions.size(), 2u);
        EXPECT_NE(check.solutions[0], check.solutions[1]);
        break;
      case Verdict::Timeout:
        ADD_FAILURE() << "timeout";
        break;
    }
    for (const ColourGrid& solution : check.solutions) {
      EXPECT_TRUE(checker::solvesColours(solution, rowClues, colClues));
      EXPECT_NE(std::find(all.begin(), all.end(), solution), all.end());
    }
    if (check.verdict == Verdict::Line) {
      EXPECT_EQ(check.nodes, 0u);
    }
    if (!check.lineGrid.cells.empty() && !all.empty()) {
      // Line logic keeps every solution's colour in every cell.
      for (std::size_t i = 0; i < all[0].cells.size(); ++i) {
        EXPECT_NE(check.lineGrid.cells[i] & all[0].cells[i], 0u) << "cell " << i;
      }
    }
  }
  // Every verdict but timeout is met, so that each branch above is tested.
  for (const Verdict verdict :
       {Verdict::Contradiction, Verdict::Line, Verdict::Unique, Verdict::Multiple, Verdict::None}) {
    EXPECT_GT(counts[static_cast<std::size_t>(verdict)], 0u) << checker::verdictName(verdict);
  }
}

TEST(CheckerColour, APassedDeadlineIsATimeout) {
  // The two diagonals of one colour.
  const std::vector<ColourDefinition> rows = {{{1, 1}}, {{1, 1}}};
  const std::vector<ColourDefinition> cols = {{{1, 1}}, {{1, 1}}};
  const checker::ColourCheck check =
      checker::checkColourPuzzle(rows, cols, checker::Clock::time_point::min());
  EXPECT_EQ(check.verdict, Verdict::Timeout);
  EXPECT_TRUE(check.solutions.empty());
  EXPECT_EQ(checker::checkColourPuzzle(rows, cols, kNoLimit).verdict, Verdict::Multiple);
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// People's colour puzzles have one solution: each gets line or unique, the solution solves its
// clues and is its goal when the file has one.
TEST(CheckerColour, EverySharedColourFileHasOneSolution) {
  const std::filesystem::path folder = CHECKER_SHARED_DIR "/formats";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder.string();
  std::size_t colourPuzzles = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    const std::filesystem::path& path = item.path();
    if (path.extension() != ".non" && path.extension() != ".xml") continue;
    const std::string text = readText(path);
    for (const checker::Outcome& outcome :
         checker::checkText(path.filename().string(), text, std::chrono::seconds(60))) {
      if (!outcome.puzzle || !outcome.puzzle->colour) continue;
      SCOPED_TRACE(path.string() + outcome.file);
      ++colourPuzzles;
      ASSERT_TRUE(outcome.colour);
      const Verdict verdict = outcome.colour->verdict;
      EXPECT_TRUE(verdict == Verdict::Line || verdict == Verdict::Unique)
          << checker::verdictName(verdict);
      ASSERT_EQ(outcome.colour->solutions.size(), 1u);
      const auto& clues = *outcome.puzzle->colour;
      EXPECT_TRUE(checker::solvesColours(outcome.colour->solutions[0], clues.rows, clues.cols));
      if (clues.goal) {
        EXPECT_EQ(*clues.goal, outcome.colour->solutions[0]);
      }
    }
  }
  EXPECT_GE(colourPuzzles, 3u);
}

// The reports of a colour puzzle with two solutions: the legend, the grids in the colours'
// characters, the differing cells, and what colour puzzles do not have.
TEST(CheckerColour, Reports) {
  const std::string text =
      "color red ff0000 r\ncolor blue 0000ff b\nwidth 2\nheight 2\nrows\nred 1\nred 1\n"
      "columns\nred 1\nred 1\ngoal \"r00r\"\n";
  checker::explain::Request request;
  request.steps = true;
  std::vector<checker::Entry> entries = checker::readPuzzles(text, "c.non");
  const checker::Outcome outcome =
      checker::checkEntry("c.non", std::move(entries.at(0)), std::chrono::seconds(60), request);
  ASSERT_EQ(outcome.result.verdict, Verdict::Multiple) << outcome.error;
  std::string human = checker::humanReport(outcome, true);
  // The time varies.
  const std::size_t time = human.find("checked in");
  human.replace(time, human.find('\n', time) - time, "checked in T");
  EXPECT_EQ(human,
            "c.non: multiple (more than one solution)\n"
            "  2 rows x 2 columns, non format, checked in T\n"
            "  line logic decides 0.0% of the cells; it stalls in rows 1-2 and columns 1-2\n"
            "  two solutions differ in 4 cells: (1,1) (1,2) (2,1) (2,2)\n"
            "  the goal picture is not compared: no single solution\n"
            "  steps are not available for colour puzzles\n"
            "  colours: r = red #ff0000, b = blue #0000ff; . empty, ? undecided\n"
            "  line logic:\n    ??\n    ??\n"
            "  first solution:\n    .r\n    r.\n"
            "  second solution:\n    r.\n    .r\n");
  const nlohmann::json json = checker::jsonReport(outcome, true);
  EXPECT_EQ(json["colours"], nlohmann::json::parse(R"([{"symbol":"r","name":"red","rgb":"#ff0000"},
                                                     {"symbol":"b","name":"blue","rgb":"#0000ff"}])"));
  EXPECT_EQ(json["grid"], nlohmann::json::parse(R"(["??","??"])"));
  EXPECT_EQ(json["solutions"], nlohmann::json::parse(R"([[".r","r."],["r.",".r"]])"));
  EXPECT_EQ(json["differing"].size(), 4u);
  EXPECT_TRUE(json["goal"].is_null());
  EXPECT_EQ(json["unavailable"], "steps are not available for colour puzzles");
  EXPECT_FALSE(json.contains("difficulty"));
  EXPECT_EQ(checker::csvRow(outcome).find("c.non,non,2,2,multiple,0.0000,4,,"), 0u);

  // Line logic fails in column 1: the row puts colour a where the column wants b.
  const checker::Outcome none =
      checker::checkText("n.non", "width 2\nheight 1\nrows\n1a 1b\ncolumns\n1b\n1a\n",
                         std::chrono::seconds(60))
          .at(0);
  ASSERT_EQ(none.result.verdict, Verdict::Contradiction) << none.error;
  EXPECT_NE(checker::humanReport(none, false).find("\n  column 1 has no completion\n"),
            std::string::npos);
  EXPECT_EQ(checker::jsonReport(none, false)["failedLine"],
            nlohmann::json::parse(R"({"column":1})"));
}

}  // namespace
