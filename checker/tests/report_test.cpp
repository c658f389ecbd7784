// The facts the reports show, the report forms and the exit status.
#include "checker/Report.h"

#include <gtest/gtest.h>

#include "checker/Formats.h"

namespace {

using checker::Verdict;

// Runs small puzzle texts through the checker and compares what is reported about them: derived
// facts, JSON, CSV and readable reports, the batch summary and the exit status. outcomeOf takes
// the first outcome of a text, and at() throws if there is none. The tests hand that outcome to
// factsOf and the report functions, or add it to a Tally that summary and exitStatus read.
// Expected values therefore rest on real solving; only times and the memory failure are set by
// hand. In the two-line texts, the first line holds the row clues and the second the column clues,
// separated by commas.
checker::Outcome outcomeOf(const std::string& text, const std::string& file = "p") {
  return checker::checkText(file, text, std::chrono::seconds(60)).at(0);
}

TEST(CheckerReport, Ranges) {
  EXPECT_EQ(checker::ranges({}), "");
  EXPECT_EQ(checker::ranges({4}), "4");
  // A run of two is already joined, so 8 and 9 give "8-9", while the lone 5 stays a single number.
  EXPECT_EQ(checker::ranges({1, 2, 3, 5, 8, 9}), "1-3, 5, 8-9");
}

TEST(CheckerReport, FactsOfAMultipleVerdict) {
  // Two 2 x 2 diagonals below a full row and an empty one.
  const checker::Outcome outcome = outcomeOf("3,0,1,1\n1 1,1,1 1\n");
  ASSERT_EQ(outcome.result.verdict, Verdict::Multiple);
  const checker::Facts facts = checker::factsOf(outcome);
  // Rows 1 and 2 give six cells and the empty lower part of column 2 two more, so 8 of 12 are
  // decided.
  EXPECT_DOUBLE_EQ(facts.decided, 8.0 / 12.0);
  EXPECT_EQ(facts.stalledRows, (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(facts.stalledCols, (std::vector<std::size_t>{1, 3}));
  // Places are row then column, counted from 1. The two solutions swap the diagonal, so all four
  // open cells differ.
  EXPECT_EQ(facts.differing, (std::vector<checker::Place>{{3, 1}, {3, 3}, {4, 1}, {4, 3}}));
  EXPECT_EQ(facts.goal, nullptr);
  // A dot is a filled cell, # an empty one and ? an undecided one: clue 3 gives "..." and clue 0
  // gives "###".
  EXPECT_EQ(checker::gridLines(outcome.result.lineGrid),
            (std::vector<std::string>{"...", "###", "?#?", "?#?"}));

  const nlohmann::json json = checker::jsonReport(outcome, true);
  EXPECT_EQ(json["verdict"], "multiple");
  EXPECT_EQ(json["rows"], 4);
  EXPECT_EQ(json["columns"], 3);
  EXPECT_EQ(json["stalledRows"], nlohmann::json({3, 4}));
  EXPECT_EQ(json["differing"], nlohmann::json({{3, 1}, {3, 3}, {4, 1}, {4, 3}}));
  EXPECT_EQ(json["grid"], nlohmann::json({"...", "###", "?#?", "?#?"}));
  EXPECT_EQ(json["solutions"].size(), 2U);
  EXPECT_FALSE(json.contains("goal"));
  EXPECT_FALSE(json.contains("error"));
}

TEST(CheckerReport, TheGoalIsComparedWithTheOnlySolution) {
  // The column clues 1 and 0 force the left cell, so the only solution is "10" in the goal's
  // notation, where 1 is filled.
  const std::string puzzle = "width 2\nheight 1\nrows\n1\ncolumns\n1\n0\n";
  EXPECT_STREQ(checker::factsOf(outcomeOf(puzzle + "goal \"10\"\n")).goal, "matches");
  EXPECT_STREQ(checker::factsOf(outcomeOf(puzzle + "goal \"01\"\n")).goal, "differs");
  const checker::Outcome none = outcomeOf(puzzle);
  EXPECT_EQ(checker::factsOf(none).goal, nullptr);
  EXPECT_FALSE(checker::jsonReport(none, false).contains("goal"));
}

// What a .non file says of itself reaches the JSON report, its HTML references decoded.
TEST(CheckerReport, WhatTheFileSaysOfItself) {
  const nlohmann::json json = checker::jsonReport(
      outcomeOf("title \"Caf&eacute;\"\nby \"A. N. Author\"\ncopyright \"&copy; 2026\"\n"
                "license CC-BY-4.0\nwidth 1\nheight 1\nrows\n1\ncolumns\n1\n"),
      false);
  EXPECT_EQ(json["title"], "Caf\u00e9");
  EXPECT_EQ(json["author"], "A. N. Author");
  EXPECT_EQ(json["copyright"], "\u00a9 2026");
  EXPECT_EQ(json["license"], "CC-BY-4.0");
  // Without such a line in the text the key is left out, not written as an empty string.
  EXPECT_FALSE(checker::jsonReport(outcomeOf("1\n1\n"), false).contains("copyright"));
}

TEST(CheckerReport, ReportForms) {
  checker::Outcome line = outcomeOf("1\n1\n", "one.txt");
  // Measured times vary from run to run, so fixed ones are set before the exact comparison; the
  // readable report shows three decimals, the CSV row six.
  line.seconds = 0.25;
  line.cpuSeconds = 0.125;
  EXPECT_EQ(checker::humanReport(line, true),
            "one.txt: line (line logic alone solves it: one solution, no guessing needed)\n"
            "  1 rows x 1 columns, console format, checked in 0.250 s\n"
            "  line logic decides 100.0% of the cells\n"
            "  difficulty: 1 (easy): 1 pass of line logic\n"
            "  line logic:\n"
            "    .\n");
  EXPECT_EQ(checker::csvRow(line), "one.txt,console,1,1,line,1.0000,,,0.250000,0.125000,\n");

  // The name holds a comma and quotes, so that the CSV row must quote the field and double the
  // quotes inside it.
  const checker::Outcome broken = outcomeOf("1,+1\n1\n", "bad, \"file\".txt");
  EXPECT_EQ(checker::humanReport(broken, false),
            "bad, \"file\".txt: error: line 1: \"+1\" is not a number\n");
  // The row keeps all eleven fields of the header: "error" stands in the verdict column, the
  // message in the last, and the unknown ones stay empty.
  EXPECT_EQ(checker::csvRow(broken),
            "\"bad, \"\"file\"\".txt\",,,,error,,,,,,\"line 1: \"\"+1\"\" is not a number\"\n");
  EXPECT_EQ(checker::jsonReport(broken, false),
            nlohmann::json({{"file", "bad, \"file\".txt"},
                            {"error", "line 1: \"+1\" is not a number"},
                            {"errorKind", "unreadable"}}));
  EXPECT_EQ(checker::csvHeader(),
            "file,format,rows,columns,verdict,decided,differing,goal,seconds,cpu_seconds,error\n");
}

TEST(CheckerReport, ExitStatus) {
  // One tally grows through the whole test, so the order of the additions matters: a solved puzzle
  // keeps 0, one with several solutions raises it to 1, an unreadable one to 2.
  checker::Tally tally;
  EXPECT_EQ(checker::exitStatus(tally), 0);
  tally.add(outcomeOf("1\n1\n"));
  EXPECT_EQ(checker::exitStatus(tally), 0);
  tally.add(outcomeOf("1,1\n1,1\n"));
  EXPECT_EQ(checker::exitStatus(tally), 1);
  tally.add(outcomeOf("x\n"));
  EXPECT_EQ(checker::exitStatus(tally), 2);
  EXPECT_EQ(tally.counts[static_cast<std::size_t>(Verdict::Line)], 1U);
  EXPECT_EQ(tally.counts[static_cast<std::size_t>(Verdict::Multiple)], 1U);
  EXPECT_EQ(tally.errors, 1U);
  // Three outcomes were added, but the unreadable one does not enter the slowest list.
  EXPECT_EQ(tally.slowest.size(), 2U);
  const std::string text = checker::summary(tally, 1);
  // Only the text before the first semicolon is compared, as timings follow later.
  EXPECT_EQ(text.substr(0, text.find(';')),
            "summary: 0 contradiction, 1 line, 0 unique, 1 multiple, 0 none, 0 timeout");
}

// Line and unique give their one solution with --grid, in JSON as for a person.
TEST(CheckerReport, TheOneSolutionInJson) {
  const struct {
    const char* text;
    Verdict verdict;
    nlohmann::json solutions;
  } cases[] = {
      {"1\n1\n", Verdict::Line, nlohmann::json::array({{"."}})},
      {"1,0\n1,0\n", Verdict::Line, nlohmann::json::array({nlohmann::json::array({".#", "##"})})},
      // Two solutions, in whichever order the search finds them.
      {"3,0,1,1\n1 1,1,1 1\n", Verdict::Multiple, nlohmann::json::array({nullptr, nullptr})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const checker::Outcome outcome = outcomeOf(c.text);
    ASSERT_EQ(outcome.result.verdict, c.verdict);
    const nlohmann::json json = checker::jsonReport(outcome, true);
    EXPECT_EQ(json["solutions"].size(), c.solutions.size());
    if (c.verdict == Verdict::Line) {
      EXPECT_EQ(json["solutions"], c.solutions);
    }
  }
}

// A puzzle without a solution names the line line logic finds without a completion, and
// compares the cells the rows' and the columns' clues fill where they differ.
TEST(CheckerReport, WhyThereIsNoSolution) {
  const struct {
    const char* text;
    Verdict verdict;
    nlohmann::json failedLine;  // null: none
    nlohmann::json cellsFilled;
    const char* lines;  // of the human report, after its first two
  } cases[] = {
      {"2 2\n1\n",
       Verdict::Contradiction,
       {{"row", 1}},
       {{"rows", 4}, {"columns", 1}},
       "  row 1 has no completion\n  the rows' clues fill 4 cells, the columns' 1\n"},
      {"0\n1\n",
       Verdict::Contradiction,
       {{"column", 1}},
       {{"rows", 0}, {"columns", 1}},
       "  column 1 has no completion given (1,1) empty from row 1\n"
       "  the rows' clues fill 0 cells, the columns' 1\n"},
      // The rows decide every cell; the first column cannot take two filled ones.
      {"1 1,1 1\n1,2,1\n",
       Verdict::Contradiction,
       {{"column", 1}},
       nullptr,
       "  column 1 has no completion given (1,1) filled from row 1, (2,1) filled from row 2\n"},
      // The columns fill row 1 whose clue takes one cell.
      {"1,1\n2,2\n",
       Verdict::Contradiction,
       {{"row", 1}},
       {{"rows", 2}, {"columns", 4}},
       "  row 1 has no completion given (1,1) filled from column 1, (1,2) filled from column 2\n"
       "  the rows' clues fill 2 cells, the columns' 4\n"},
      {"1\n1\n", Verdict::Line, nullptr, nullptr,
       "  line logic decides 100.0% of the cells\n  difficulty: 1 (easy): 1 pass of line logic\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const checker::Outcome outcome = outcomeOf(c.text);
    ASSERT_EQ(outcome.result.verdict, c.verdict);
    const nlohmann::json json = checker::jsonReport(outcome, false);
    // value() yields null for an absent key, so a null in the table demands that the key is
    // missing.
    EXPECT_EQ(json.value("failedLine", nlohmann::json()), c.failedLine);
    EXPECT_EQ(json.value("cellsFilled", nlohmann::json()), c.cellsFilled);
    const std::string human = checker::humanReport(outcome, false);
    // Finds the second line break and starts just after it, which skips the verdict line and the
    // size line with its varying time.
    std::size_t start = human.find('\n');
    start = human.find('\n', start + 1) + 1;
    EXPECT_EQ(human.substr(start), c.lines);
  }
}

// Memory running out is counted apart from unreadable files, and fails the batch as they do.
TEST(CheckerReport, OutOfMemory) {
  checker::Outcome outcome = outcomeOf("1\n1\n", "big.non");
  // The outcome still carries a solved result, yet the reports below must show the error alone,
  // even with the grid asked for.
  outcome.outOfMemory = true;
  outcome.error = "out of memory";
  EXPECT_EQ(checker::jsonReport(outcome, true),
            nlohmann::json(
                {{"file", "big.non"}, {"error", "out of memory"}, {"errorKind", "out of memory"}}));
  EXPECT_EQ(checker::humanReport(outcome, false), "big.non: error: out of memory\n");
  checker::Tally tally;
  tally.add(outcomeOf("1\n1\n"));
  tally.add(outcome);
  EXPECT_EQ(tally.errors, 0U);
  EXPECT_EQ(tally.outOfMemory, 1U);
  EXPECT_EQ(checker::exitStatus(tally), 2);
  const std::string text = checker::summary(tally, 2.5, true);
  // The match stops after "wall clock; " because the figures behind it are not fixed.
  EXPECT_NE(text.find("; 0 unreadable, 1 out of memory; checking took 2.500 s in all (wall "
                      "clock; "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\ninterrupted: the puzzles after the last one reported are not checked\n"),
            std::string::npos);
}

}  // namespace
