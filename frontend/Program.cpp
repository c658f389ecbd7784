// The program's work: read the two clue lines, solve the puzzle, write the grid.
#include "frontend/Program.h"

#include <optional>

#include "frontend/Parse.h"
#include "frontend/Render.h"
#include "platform/Platform.h"

namespace frontend {

namespace {

// Reads a line's clues as the line is decoded, so that its text is never held.
class ClueSink final : public InputText::TextSink {
 public:
  explicit ClueSink(const nonogram::Checkpoint& checkpoint) : reader(checkpoint) {}
  void take(std::string_view text) override { reader.take(text); }

  ClueReader reader;
};

}  // namespace

PuzzleClues readClues(InputText& input, const nonogram::Checkpoint& checkpoint) {
  ClueSink rowDefsLine(checkpoint);
  ClueSink colDefsLine(checkpoint);
  const auto readInto = [&](ClueSink& line) {
    if (const std::optional<std::size_t> bytes = input.bytesLeft()) line.reader.reserveFor(*bytes);
    return input.readLine(line);
  };
  if (!readInto(rowDefsLine) || !readInto(colDefsLine)) throw TooFewLines();
  PuzzleClues clues;
  clues.rowDefs = rowDefsLine.reader.finish();
  clues.colDefs = colDefsLine.reader.finish();
  return clues;
}

nonogram::Grid solveInput(InputText& input, const nonogram::Checkpoint& checkpoint,
                          nonogram::Progress* progress) {
  const PuzzleClues clues = readClues(input, checkpoint);
  return nonogram::solvePuzzle(clues.rowDefs, clues.colDefs, {checkpoint, progress});
}

Encoding systemTextEncoding() { return Encoding::forCodePage(platform::textCodePage()); }

Encoding asciiTextEncoding() {
  return platform::textCodePageKeepsAscii() ? Encoding::forCodePage(65001) : systemTextEncoding();
}

void runMain(OutputText& output) {
  InputText input(platform::readInput, asciiTextEncoding(), InputText::kBlockSize,
                  platform::giveBackInput, platform::inputBytesLeft);
  // Input that is all ASCII reads the same in every encoding that keeps ASCII.
  if (platform::textCodePageKeepsAscii()) input.settleAtFirstNonAscii(systemTextEncoding);
  const nonogram::Grid grid = solveInput(input, platform::checkInterrupt);
  // Row by row, so that the text of a huge grid is never held whole.
  output.expectLines(grid.rows, grid.cols);
  for (nonogram::Index r = 0; r < grid.rows; ++r) {
    output.writeLine(grid.cols, [&](char* out) { renderRow(grid.row(r), out); });
  }
}

}  // namespace frontend
