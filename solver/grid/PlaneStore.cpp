// The grid kept as bit planes by rows and by columns for the passes, when its lines are short.
#include "solver/grid/PlaneStore.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/bits/CellLayout.h"
#include "solver/bits/WordSet.h"
#include "solver/grid/BlankLine.h"
#include "solver/grid/LineFlags.h"
#include "solver/grid/Passes.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Placement.h"

namespace nonogram {

namespace {

using wordset::kWordBits;
using wordset::Word;

// Every line of at most tuning::kPlaneCells cells is a few words of Black cells and a few of
// White ones, and the grid keeps them twice: row r's cells as the rows' planes, bit c of row r's
// words, and column c's as the columns', bit r of column c's words. A line solve reads its own
// words straight, without gathering a column; the line solver hands back the cells it decided as
// two masks; and each decided cell sets its bit in the line's planes and in its crossing line's,
// and flags that line. Nothing is copied as cells, compared or written back cell by cell (but for
// the rare line whose runs' places take more than a few words, which the line solver bounds and
// cuts as cells), and the grid becomes cells once, at the end.
//
// Each line keeps the part of it that its decided ends leave open (OpenPart): later
// solves cut only from there, as the grid kept as cells does. No line is long enough to take its
// ends alone.
static_assert(tuning::kPlaneCells < tuning::kEndsFrom * tuning::kEndsReach);
class PlaneStore {
 public:
  PlaneStore(const Clues& rowDefs, const Clues& colDefs, Index rows, Index cols, bool blank)
      // From a blank grid the first row pass flags the columns it changes; the first column
      // pass solves every column. The rows' definitions are checked first.
      : lines_{PlaneLines(rowDefs, rows, cols, true), PlaneLines(colDefs, cols, rows, !blank)},
        decided_(2 * std::max(lines_.rows.stride, lines_.columns.stride)) {}

  // The grid's decided cells into the planes of both directions.
  void read(const Grid& grid) {
    for (Index r = 0; r < lines_.rows.count; ++r) {
      for (Index c = 0; c < lines_.columns.count; ++c) {
        const Cell cell = grid.cells[r * lines_.columns.count + c];
        if (cell == Cell::Unknown) continue;
        std::vector<Word>& rowPlane = cell == Cell::Black ? lines_.rows.black : lines_.rows.white;
        std::vector<Word>& colPlane =
            cell == Cell::Black ? lines_.columns.black : lines_.columns.white;
        rowPlane[r * lines_.rows.stride + c / kWordBits] |= Word{1} << (c % kWordBits);
        colPlane[c * lines_.columns.stride + r / kWordBits] |= Word{1} << (r % kWordBits);
      }
    }
  }

  // The rows' planes into the grid's cells.
  void write(Grid& grid) const {
    for (Index r = 0; r < lines_.rows.count; ++r) {
      layout::planeCells(lines_.rows.black.data() + r * lines_.rows.stride,
                         lines_.rows.white.data() + r * lines_.rows.stride, 0, grid.row(r));
    }
  }

  template <Axis kAxis>
  LineFlags& flags() {
    return lines_.of<kAxis>().flags;
  }

  template <Axis kAxis>
  Index solveBlank(Index line) {
    return solveBlank(lines_.of<kAxis>(), lines_.across<kAxis>(), line);
  }

  template <Axis kAxis>
  Index solve(Index line, const Checkpoint& /*checkpoint*/) {
    return solve(lines_.of<kAxis>(), lines_.across<kAxis>(), line);
  }

  // A line solve reads its own words: nothing to gather.
  void gatherColumns(Index /*word*/, Word /*flagged*/) {}

  // No line takes its ends alone.
  static bool flagEndsAloneLine() { return false; }

 private:
  // The lines of one direction: `count` lines of `length` cells, each `stride` words of Black
  // cells (a word more than they take, for the line solver's reads one word past them) and as
  // many of White ones.
  struct PlaneLines {
    PlaneLines(const Clues& definitions, Index lines, Index cells, bool allFlagged)
        : defs(definitions),
          count(lines),
          length(cells),
          stride(wordset::wordsFor(cells) + 1),
          black(lines * stride),
          white(lines * stride),
          open(lines, OpenPart{0, cells, 0, 0}),
          packed(lines),
          flags(lines, allFlagged) {
      for (Index line = 0; line < lines; ++line) {
        // Every line is solved once at least, so the grid fails as soon as one line does.
        packed[line] = placement::packed(definitions[line]);
        if (!placement::runsFit(packed[line], cells)) throw NoSolution();
        open[line].lastRun = definitions[line].size();
      }
    }

    const Clues& defs;
    Index count;
    Index length;
    Index stride;
    std::vector<Word> black;
    std::vector<Word> white;
    // The part of each line that its decided ends leave open: outside it, the cells hold
    // exactly the runs outside it.
    std::vector<OpenPart> open;
    std::vector<placement::Packed> packed;  // each line's runs packed, for its first solve
    LineFlags flags;
  };

  // Solves line `line` of `here`, whose crossing lines are `across`'s: cuts its open part's
  // decided ends and solves what they leave. Returns the cells it decided.
  Index solve(PlaneLines& here, PlaneLines& across, Index line) {
    OpenPart& part = here.open[line];
    if (part.begin == part.end) return 0;  // decided, and its runs found
    const Index firstWord = part.begin / kWordBits;
    const Index lastWord = (part.end - 1) / kWordBits;
    Word* decidedBlack = decided_.data();
    Word* decidedWhite = decidedBlack + here.stride;
    std::fill(decidedBlack, decidedWhite + here.stride, 0);
    requireCompletion(solveLinePlanes(here.defs[line], here.black.data() + line * here.stride,
                                      here.white.data() + line * here.stride, part, decidedBlack,
                                      decidedWhite, scratch_, cells_));
    return take(here, across, line, firstWord, lastWord);
  }

  // Solves line `line` of `here`, none of whose cells is decided and which has not been solved
  // before, as solve does: decideBlankLine's cells go to the decided masks.
  Index solveBlank(PlaneLines& here, PlaneLines& across, Index line) {
    const auto lengths = here.defs[line];
    const Index n = here.length;
    Word* decidedBlack = decided_.data();
    Word* decidedWhite = decidedBlack + here.stride;
    std::fill(decidedBlack, decidedWhite + here.stride, 0);
    // Its entries are positive and fit the line (PlaneLines checks them).
    if (decideBlankLine(lengths, n, here.packed[line], [&](Index from, Index to, Cell cell) {
          wordset::fillRange(cell == Cell::Black ? decidedBlack : decidedWhite, from, to);
        })) {
      here.open[line] = {n, n, lengths.size(), lengths.size()};
    }
    return take(here, across, line, 0, (n - 1) / kWordBits);
  }

  // Adds the cells in the decided masks, words [firstWord, lastWord] of line `line` of `here`,
  // to its planes and to those of its crossing lines, which are flagged. Returns how many there
  // were.
  Index take(PlaneLines& here, PlaneLines& across, Index line, Index firstWord, Index lastWord) {
    const Word* decidedBlack = decided_.data();
    const Word* decidedWhite = decidedBlack + here.stride;
    Word* black = here.black.data() + line * here.stride;
    Word* white = here.white.data() + line * here.stride;
    const Word acrossBit = Word{1} << (line % kWordBits);
    Word* const acrossBlack = across.black.data() + line / kWordBits;
    Word* const acrossWhite = across.white.data() + line / kWordBits;
    Index decided = 0;
    // Crossing line c holds this line's cell in its word line / 64, at acrossBlack or
    // acrossWhite plus c * across.stride.
    const auto cross = [&](Word* plane, Index first, Word cells) {
      for (; cells != 0; cells &= cells - 1) {
        plane[(first + static_cast<Index>(std::countr_zero(cells))) * across.stride] |= acrossBit;
        ++decided;
      }
    };
    for (Index w = firstWord; w <= lastWord; ++w) {
      const Word newBlack = decidedBlack[w];
      const Word newWhite = decidedWhite[w];
      if ((newBlack | newWhite) == 0) continue;
      black[w] |= newBlack;
      white[w] |= newWhite;
      cross(acrossBlack, w * kWordBits, newBlack);
      cross(acrossWhite, w * kWordBits, newWhite);
      across.flags.setWord(w, newBlack | newWhite);
    }
    return decided;
  }

  Directions<PlaneLines> lines_;
  std::vector<Word> decided_;  // a line's decided Black cells, then its White ones
  LineScratch scratch_;
  std::vector<Cell> cells_;  // a line whose runs' places take many words, as cells
};

}  // namespace

bool planesFit(Index rows, Index cols) {
  return rows > 0 && cols > 0 && rows <= tuning::kPlaneCells && cols <= tuning::kPlaneCells;
}

void solveGridInPlanes(const Clues& rowDefs, const Clues& colDefs, Grid& grid, bool blank,
                       const Checkpoint& checkpoint, Progress& done) {
  assert(planesFit(grid.rows, grid.cols));
  PlaneStore store(rowDefs, colDefs, grid.rows, grid.cols, blank);
  if (!blank) store.read(grid);
  runPasses(store, blank, checkpoint, done);
  store.write(grid);
}

}  // namespace nonogram
