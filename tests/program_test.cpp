// The program's work on standard input: which failure a run reports when several apply, and
// the two clue lines read from input whose first read ends anywhere.
#include "frontend/Program.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/Encoding.h"
#include "frontend/InputText.h"
#include "frontend/Parse.h"
#include "frontend/Render.h"
#include "tests/ClueText.h"
#include "tests/Printable.h"

namespace {

using testtext::printable;

// Whole runs: clues read, the puzzle solved and the grid rendered. The shared messages are seen
// here only, so that no test's own names hide them.
namespace solving {

using cluetext::Chunks;
using cluetext::kBlockSizes;
using cluetext::kInvalidUtf8;
using cluetext::kNoParse;

// Which failure a run reports when several apply: one of decoding either line first, then a
// missing second line, then a token that is not a number, then a line without a solution.
TEST(SolveInput, FailuresInTheirOrder) {
  const std::string kTooFewLines = frontend::TooFewLines().what();
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"3,1,3\n1 1,3,1 1\n", "...\n#.#\n...\n"},
      {"+3\n", kTooFewLines},
      {"1 x", kTooFewLines},
      {"+3\n\xFF", kInvalidUtf8},
      {"+3\n1\xFF\n", kInvalidUtf8},
      {"1,1\n2\xFF\n", kInvalidUtf8},
      {"+3\n1\n", kNoParse},
      {"1\n1 +3", kNoParse},
      {"1,1\n2,2 x\n", kNoParse},
      {"1,1\n2,2\n", "Line has no possible solution"},
  };
  for (const Case& c : cases) {
    for (const std::size_t blockSize : kBlockSizes) {
      Chunks source({c.input});
      frontend::InputText input([&source](std::span<char> buffer) { return source.read(buffer); },
                                frontend::Encoding::forCodePage(65001), blockSize);
      std::string outcome;
      try {
        outcome = frontend::renderGrid(frontend::solveInput(input));
      } catch (const std::exception& failure) {
        outcome = failure.what();
      }
      EXPECT_EQ(outcome, c.expected) << printable(c.input) << ", block size " << blockSize;
    }
  }
}

}  // namespace solving

using cluetext::cutInput;
using cluetext::LineMaker;
using cluetext::show;
using cluetext::slowLineOutcome;

// Standard input of `bytes` read by `readClues`, the first read ending at `cut` and every later
// one taking what fits, into blocks of `blockSize`: the two lines' clues, or the failure.
std::string inputOutcome(std::string_view bytes, std::size_t cut, std::size_t blockSize) {
  frontend::InputText input = cutInput(bytes, cut, blockSize);
  try {
    const frontend::PuzzleClues clues = frontend::readClues(input);
    return show(clues.rowDefs) + " | " + show(clues.colDefs);
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// Two lines as standard input, ended by a line feed or a carriage return and a line feed, in
// blocks of several sizes with the first read ending at every position: the clues of each line
// read the careful way, or the failure of reading.
TEST(ParsePlain, StandardInputAgreesWithTheCarefulWay) {
  LineMaker maker(151205);
  const std::size_t blockSizes[] = {4, 5, 7, 8, 9, 16, 17, 64, 1 << 16};
  for (int round = 0; round < 1000; ++round) {
    const std::string rows = maker.line(maker.below(60), round % 4 == 3);
    const std::string cols = maker.line(maker.below(60), round % 4 == 2);
    std::string bytes = rows + (maker.below(2) == 0 ? "\r\n" : "\n") + cols;
    bytes += maker.below(2) == 0 ? "\r\n" : "\n";
    if (maker.below(3) == 0) bytes += "7 x\xFF\n";  // never read
    const std::string rowsRead = slowLineOutcome(rows);
    const std::string colsRead = slowLineOutcome(cols);
    const std::string kNoParse = frontend::NoParse().what();
    const std::string expected =
        rowsRead == kNoParse || colsRead == kNoParse ? kNoParse : rowsRead + " | " + colsRead;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      const std::size_t blockSize = blockSizes[maker.below(std::size(blockSizes))];
      ASSERT_EQ(inputOutcome(bytes, cut, blockSize), expected)
          << printable(bytes) << " first read " << cut << " bytes, block size " << blockSize;
    }
  }
}

}  // namespace
