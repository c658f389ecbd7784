// The grid solver for grids whose rows and columns are short enough to keep as a few words
// each: the grid kept as bit sets, by rows and by columns.
#include "solver/grid/PlaneGridSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/bits/WordSet.h"
#include "solver/grid/LineFlags.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Placement.h"

namespace nonogram {

namespace {

using wordset::kWordBits;
using wordset::Word;

// Byte i of entry v is bit i of v: eight bits of a plane spread to eight cells.
constexpr std::array<std::uint64_t, 256> kByteOfBit = [] {
  std::array<std::uint64_t, 256> spread{};
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned i = 0; i < 8; ++i) spread[value] |= std::uint64_t{(value >> i) & 1U} << (8 * i);
  }
  return spread;
}();

// How it works
// ------------
// The passes are those of the general grid solver: rows, then columns, each solving the lines
// that changed since their last solve, until a column pass changes nothing. What differs is
// how the grid is held. Every line of at most tuning::kPlaneCells cells is a few words of Black
// cells and a few of White ones, and the grid keeps them twice: row r's cells as the rows' planes,
// bit c of row r's words, and column c's as the columns', bit r of column c's words. A line
// solve reads its own words straight, without gathering a column; the line solver hands back
// the cells it decided as two masks; and each decided cell sets its bit in the line's planes
// and in its crossing line's, and flags that line. Nothing is copied as cells, compared or
// written back cell by cell (but for the rare line whose runs' places take more than a few
// words, which the line solver bounds and cuts as cells), and the grid becomes cells once, at
// the end.
//
// Each line keeps the part of it that its decided ends leave open (OpenPart): later
// solves cut only from there, as the other grid solver does.
//
// Example: the 2 x 3 grid with rows [3], [1] and columns [1], [2], [1]. Row 0, blank, is its
// run packed: bits 0-2 of row 0's Black cells, and bit 0 of those of columns 0, 1 and 2, which
// are flagged. Row 1's run decides nothing. Column 0 ([1] on BU) makes its cell 1 White: bit 1
// of column 0's White cells and bit 0 of row 1's, and row 1 is flagged; column 1 ([2] on BU)
// makes its cell 1 Black, column 2 White. Row 1, WBW, is then decided and its run found, and
// no column changes: BBB / WBW.
class PlaneGrid {
 public:
  PlaneGrid(const Clues& rowDefs, const Clues& colDefs, Index rows, Index cols, Progress& done,
            bool blank)
      : rows_(rowDefs, rows, cols, true),
        // From a blank grid the first row pass flags the columns it changes; the first column
        // pass solves every column.
        cols_(colDefs, cols, rows, !blank),
        done_(done),
        blank_(blank),
        decided_(2 * std::max(rows_.stride, cols_.stride)) {}

  // The grid's decided cells into the planes of both directions.
  void read(const Grid& grid) {
    for (Index r = 0; r < rows_.count; ++r) {
      for (Index c = 0; c < cols_.count; ++c) {
        const Cell cell = grid.cells[r * cols_.count + c];
        if (cell == Cell::Unknown) continue;
        std::vector<Word>& rowPlane = cell == Cell::Black ? rows_.black : rows_.white;
        std::vector<Word>& colPlane = cell == Cell::Black ? cols_.black : cols_.white;
        rowPlane[r * rows_.stride + c / kWordBits] |= Word{1} << (c % kWordBits);
        colPlane[c * cols_.stride + r / kWordBits] |= Word{1} << (r % kWordBits);
      }
    }
  }

  // The rows' planes into the grid's cells, eight at a time: Cell's values are its Black bit
  // and its White bit times two.
  void write(Grid& grid) const {
    static_assert(static_cast<int>(Cell::Black) == 1 && static_cast<int>(Cell::White) == 2);
    const Index cols = cols_.count;
    for (Index r = 0; r < rows_.count; ++r) {
      const Word* black = rows_.black.data() + r * rows_.stride;
      const Word* white = rows_.white.data() + r * rows_.stride;
      auto* row = reinterpret_cast<std::uint8_t*>(grid.cells.data() + r * cols);
      Index c = 0;
      for (; c + 8 <= cols; c += 8) {
        const Index w = c / kWordBits;
        const Index bit = c % kWordBits;
        const std::uint64_t bytes =
            kByteOfBit[(black[w] >> bit) & 0xFFU] | (kByteOfBit[(white[w] >> bit) & 0xFFU] << 1);
        for (Index i = 0; i < 8; ++i) row[c + i] = static_cast<std::uint8_t>(bytes >> (8 * i));
      }
      for (; c < cols; ++c) {
        const Index w = c / kWordBits;
        const Index bit = c % kWordBits;
        row[c] =
            static_cast<std::uint8_t>(((black[w] >> bit) & 1U) | (((white[w] >> bit) & 1U) << 1));
      }
    }
  }

  // Row and column passes until a column pass changes no cell.
  void run(const Checkpoint& checkpoint) {
    bool rowsPending = true;
    bool blank = blank_;  // the first pass from a blank grid
    while (rowsPending) {
      rows_.dirty.drain([&](Index r) {
        if (checkpoint) checkpoint();
        if (blank) {
          solveBlank(rows_, cols_, r);
        } else {
          solve(rows_, cols_, r);
        }
      });
      rowsPending = false;
      const auto solveColumn = [&](Index c) {
        if (checkpoint) checkpoint();
        if (solve(cols_, rows_, c)) rowsPending = true;
      };
      if (blank) {
        // The columns that no row changed are blank still.
        for (Index c = 0; c < cols_.count; ++c) {
          if (cols_.dirty.has(c)) {
            cols_.dirty.clear(c);
            solveColumn(c);
          } else {
            if (checkpoint) checkpoint();
            if (solveBlank(cols_, rows_, c)) rowsPending = true;
          }
        }
      } else {
        cols_.dirty.drain(solveColumn);
      }
      blank = false;
    }
  }

 private:
  // The lines of one direction: `count` lines of `length` cells, each `stride` words of Black
  // cells (a word more than they take, for the line solver's reads one word past them) and as
  // many of White ones.
  struct Direction {
    Direction(const Clues& definitions, Index lines, Index cells, bool allDirty)
        : defs(definitions),
          count(lines),
          length(cells),
          stride(wordset::wordsFor(cells) + 1),
          black(lines * stride),
          white(lines * stride),
          open(lines, OpenPart{0, cells, 0, 0}),
          packed(lines),
          dirty(lines, allDirty) {
      for (Index line = 0; line < lines; ++line) {
        // As the line solver checks first: the entries plus one separator between neighbours
        // must fit, and an entry below 1 fails the line. Every line is solved once at least,
        // so the grid fails as soon as one line does.
        packed[line] = placement::packed(definitions[line]);
        if (!packed[line].positive || packed[line].needed > cells) throw NoSolution();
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
    LineFlags dirty;
  };

  // Solves line `line` of `here`, whose crossing lines are `across`'s: cuts its open part's
  // decided ends and solves what they leave. Returns whether a cell changed.
  bool solve(Direction& here, Direction& across, Index line) {
    ++done_.linesSolved;
    OpenPart& part = here.open[line];
    if (part.begin == part.end) return false;  // decided, and its runs found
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
  // before, as solve does: what line logic decides on it follows from its definition alone (the
  // runs packed to either end, as placement::forEachOverlap tells).
  bool solveBlank(Direction& here, Direction& across, Index line) {
    const auto lengths = here.defs[line];
    const Index n = here.length;
    // Its entries are positive and fit the line (Direction checks them).
    const placement::Packed& packed = here.packed[line];
    ++done_.linesSolved;
    const Index slack = n - static_cast<Index>(packed.needed);
    Word* decidedBlack = decided_.data();
    Word* decidedWhite = decidedBlack + here.stride;
    std::fill(decidedBlack, decidedWhite + here.stride, 0);
    placement::forEachOverlap(
        lengths, n, slack, packed.longest, [&](Index from, Index to, Cell cell) {
          wordset::fillRange(cell == Cell::Black ? decidedBlack : decidedWhite, from, to);
        });
    // Without runs or without slack the line has one completion: nothing is left open.
    if (lengths.empty() || slack == 0) {
      here.open[line] = {n, n, lengths.size(), lengths.size()};
    }
    return take(here, across, line, 0, (n - 1) / kWordBits);
  }

  // Adds the cells in the decided masks, words [firstWord, lastWord] of line `line` of `here`,
  // to its planes and to those of its crossing lines, which are flagged. Returns whether there
  // were any.
  bool take(Direction& here, Direction& across, Index line, Index firstWord, Index lastWord) {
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
      across.dirty.setWord(w, newBlack | newWhite);
    }
    done_.cellsDecided += decided;
    return decided != 0;
  }

  Direction rows_;
  Direction cols_;
  Progress& done_;
  bool blank_;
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
  PlaneGrid planes(rowDefs, colDefs, grid.rows, grid.cols, done, blank);
  if (!blank) planes.read(grid);
  planes.run(checkpoint);
  planes.write(grid);
}

}  // namespace nonogram
