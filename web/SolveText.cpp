// The work behind the page's Solve button: the console program's own reading, parsing, solving
// and rendering, on text held in memory.
#include "web/SolveText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <span>
#include <stdexcept>

#include "frontend/Encoding.h"
#include "frontend/InputText.h"
#include "frontend/Program.h"
#include "frontend/Render.h"

namespace web {
namespace {

constexpr unsigned kUtf8 = 65001;

// The input text read from memory, as the program reads standard input.
frontend::InputText memoryInput(std::string_view bytes) {
  return frontend::InputText(
      [bytes](std::span<char> buffer) mutable {
        const std::size_t size = std::min(buffer.size(), bytes.size());
        bytes.copy(buffer.data(), size);
        bytes.remove_prefix(size);
        return size;
      },
      frontend::Encoding::forCodePage(kUtf8));
}

void appendDefinitions(std::string& text, const nonogram::Clues& lines) {
  for (nonogram::Index i = 0; i < lines.size(); ++i) {
    if (i > 0) text += ',';
    const std::span<const std::int32_t> entries = lines[i];
    for (std::size_t j = 0; j < entries.size(); ++j) {
      if (j > 0) text += ' ';
      text += std::to_string(entries[j]);
    }
  }
  text += '\n';
}

SolveResult failure(std::string message) {
  SolveResult result;
  result.text = std::move(message);
  return result;
}

}  // namespace

SolveResult solveText(std::string_view bytes, const nonogram::Checkpoint& checkpoint,
                      nonogram::Progress* progress) {
  try {
    SolveResult result;
    frontend::InputText input = memoryInput(bytes);
    const frontend::PuzzleClues clues = frontend::readClues(input, checkpoint);
    const nonogram::Grid grid =
        nonogram::solvePuzzle(clues.rowDefs, clues.colDefs, {checkpoint, progress});
    result.text.reserve(grid.rows * (grid.cols + 1));
    for (nonogram::Index r = 0; r < grid.rows; ++r) frontend::appendRow(result.text, grid.row(r));
    result.rows = grid.rows;
    result.cols = grid.cols;
    // What the page writes along the grid's edges: the clues as read, in plain decimal.
    appendDefinitions(result.clues, clues.rowDefs);
    appendDefinitions(result.clues, clues.colDefs);
    result.ok = true;
    return result;
  } catch (const std::bad_alloc&) {
    return failure("out of memory");
  } catch (const std::length_error&) {
    return failure("out of memory");
  } catch (const std::exception& error) {
    return failure(error.what());
  }
}

}  // namespace web
