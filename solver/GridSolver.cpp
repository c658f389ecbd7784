// The grid solver: row and column passes of line logic until nothing changes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "solver/Nonogram.h"

namespace nonogram {

namespace {

using Word = std::uint64_t;
constexpr Index kWordBits = 64;

// One flag per line, 64 to a word, so that a pass skips a clean stretch of lines a word at a
// time and a long grid's flags stay small.
class LineFlags {
 public:
  // All `count` lines flagged.
  explicit LineFlags(Index count) : count_(count), words_((count + kWordBits - 1) / kWordBits) {
    setAll();
  }

  void setAll() {
    std::fill(words_.begin(), words_.end(), ~Word{0});
    if (count_ % kWordBits != 0) words_.back() = (Word{1} << (count_ % kWordBits)) - 1;
  }

  void set(Index line) { words_[line / kWordBits] |= Word{1} << (line % kWordBits); }

  // Calls visit(line) for every line flagged, in order, clearing each flag first. `visit` must
  // not set flags of this set: a row solve flags columns, a column solve rows.
  template <typename Visit>
  void drain(Visit visit) {
    for (Index w = 0; w < words_.size(); ++w) {
      Word word = words_[w];
      if (word == 0) continue;
      words_[w] = 0;
      while (word != 0) {
        visit(w * kWordBits + static_cast<Index>(std::countr_zero(word)));
        word &= word - 1;
      }
    }
  }

 private:
  Index count_;
  std::vector<Word> words_;
};

// Writes the `height` x `width` cells from `from` (rows `fromStride` apart) transposed to `to`
// (rows `toStride` apart): to[j * toStride + i] = from[i * fromStride + j]. Blocks of 8 x 8
// cells go through eight words (three rounds of swapping halves, quarters and eighths), the
// edges cell by cell.
void copyTransposed(const Cell* from, Index fromStride, Cell* to, Index toStride, Index height,
                    Index width) {
  Index blockHeight = 0;
  Index blockWidth = 0;
  if constexpr (std::endian::native == std::endian::little) {
    blockHeight = height - height % 8;
    blockWidth = width - width % 8;
    for (Index i0 = 0; i0 < blockHeight; i0 += 8) {
      for (Index j0 = 0; j0 < blockWidth; j0 += 8) {
        Word x[8];
        for (Index i = 0; i < 8; ++i) std::memcpy(&x[i], from + (i0 + i) * fromStride + j0, 8);
        for (Index i = 0; i < 4; ++i) {
          const Word a = x[i];
          const Word b = x[i + 4];
          x[i] = (a & 0x00000000FFFFFFFFULL) | (b << 32);
          x[i + 4] = (a >> 32) | (b & 0xFFFFFFFF00000000ULL);
        }
        for (const Index i : {0, 1, 4, 5}) {
          constexpr Word kLow = 0x0000FFFF0000FFFFULL;
          const Word a = x[i];
          const Word b = x[i + 2];
          x[i] = (a & kLow) | ((b & kLow) << 16);
          x[i + 2] = ((a >> 16) & kLow) | (b & ~kLow);
        }
        for (const Index i : {0, 2, 4, 6}) {
          constexpr Word kLow = 0x00FF00FF00FF00FFULL;
          const Word a = x[i];
          const Word b = x[i + 1];
          x[i] = (a & kLow) | ((b & kLow) << 8);
          x[i + 1] = ((a >> 8) & kLow) | (b & ~kLow);
        }
        for (Index j = 0; j < 8; ++j) std::memcpy(to + (j0 + j) * toStride + i0, &x[j], 8);
      }
    }
  }
  for (Index i = 0; i < height; ++i) {
    for (Index j = i < blockHeight ? blockWidth : 0; j < width; ++j) {
      to[j * toStride + i] = from[i * fromStride + j];
    }
  }
}

// The grid is kept twice: row-major (the result) and column-major, so that every line, row or
// column, is one contiguous stretch handed to the line solver as it is. A line solve writes
// its result to a buffer, which is compared with the line eight cells at a time; only the
// cells that changed are written, to both copies, and only their crossing lines are flagged.
// With a single row or a single column both layouts are the same bytes and one copy serves.
class GridState {
  // Cells written to the other copy one at a time land on a new cache line each. A tile of
  // kTile x kTile cells that changes in many cells during one pass is copied whole at the end
  // of the pass instead, once kTileLimit of its cells have changed.
  static constexpr Index kTile = 64;
  static constexpr std::uint16_t kTileLimit = 64;

  // The tiles along one line: its cell i lies in tile first + (i / kTile) * step.
  struct TileWalk {
    Index first;
    Index step;
  };

 public:
  GridState(Grid& grid, const Clues& rowDefs, const Clues& colDefs, Progress& done)
      : grid_(grid),
        rowDefs_(rowDefs),
        colDefs_(colDefs),
        done_(done),
        rows_(grid.rows),
        cols_(grid.cols),
        rowDirty_(rows_),
        colDirty_(cols_) {
    if (rows_ > 1 && cols_ > 1) {
      // Zeroed memory is all Unknown, and fresh pages come zeroed from the system: a grid that
      // starts undecided needs no pass over its column-major copy here.
      static_assert(Cell::Unknown == Cell{0});
      columnMajor_.reset(static_cast<Cell*>(std::calloc(rows_ * cols_, sizeof(Cell))));
      if (!columnMajor_) throw std::bad_alloc();
      if (done.cellsDecided != 0) {
        copyTransposed(grid.cells.data(), cols_, columnMajor_.get(), rows_, rows_, cols_);
      }
      columns_ = columnMajor_.get();
    } else {
      columns_ = grid.cells.data();
    }
    tileCols_ = (cols_ + kTile - 1) / kTile;
    tileChanges_.resize(((rows_ + kTile - 1) / kTile) * tileCols_);
    // Lines as long as the shorter side fit at once; a longer line grows the buffer only if it
    // still has Unknown cells (see solve).
    result_.resize(std::min(rows_, cols_));
  }

  // Row and column passes until a column pass changes no cell.
  void run(const Checkpoint& checkpoint) {
    bool rowsPending = true;
    while (rowsPending) {
      rowDirty_.drain([&](Index r) {
        if (checkpoint) checkpoint();
        solve(rowDefs_[r], grid_.cells.data() + r * cols_, cols_, columns_ + r, rows_, colDirty_,
              {(r / kTile) * tileCols_, 1}, checkpoint);
      });
      flushTiles(true);
      rowsPending = false;
      colDirty_.drain([&](Index c) {
        if (checkpoint) checkpoint();
        if (solve(colDefs_[c], columns_ + c * rows_, rows_, grid_.cells.data() + c, cols_,
                  rowDirty_, {c / kTile, tileCols_}, checkpoint)) {
          rowsPending = true;
        }
      });
      flushTiles(false);
    }
  }

 private:
  // Solves the `length` cells from `line` with `definition`. Cell i of the line is also
  // cross[i * stride] in the other copy, and belongs to crossing line i. Returns whether a
  // cell changed.
  bool solve(std::span<const std::int32_t> definition, Cell* line, Index length, Cell* cross,
             Index stride, LineFlags& crossing, TileWalk tiles, const Checkpoint& checkpoint) {
    if (length > result_.size()) {
      // A line without Unknown cells cannot change, so solving it in place only checks it. With
      // a single row or column there is no other copy to bring up to date, and the crossing
      // lines are single cells: the line is solved in place too, and if it changed, every
      // crossing line is flagged. Either way no buffer as long as the grid's longer side.
      const auto unknown = static_cast<Index>(std::count(line, line + length, Cell::Unknown));
      if (unknown == 0 || line == cross) {
        solveLine(definition, {line, length}, {line, length}, scratch_, checkpoint);
        ++done_.linesSolved;
        const Index decided =
            unknown - static_cast<Index>(std::count(line, line + length, Cell::Unknown));
        if (decided == 0) return false;
        done_.cellsDecided += decided;
        crossing.setAll();
        return true;
      }
      result_.resize(length);
    }
    Cell* out = result_.data();
    solveLine(definition, {line, length}, {out, length}, scratch_, checkpoint);
    ++done_.linesSolved;
    bool changed = false;
    Index i = 0;
    for (; i + sizeof(Word) <= length; i += sizeof(Word)) {
      Word before;
      Word after;
      std::memcpy(&before, line + i, sizeof(Word));
      std::memcpy(&after, out + i, sizeof(Word));
      if (before == after) continue;
      for (Index j = i; j < i + sizeof(Word); ++j) {
        if (line[j] != out[j]) {
          line[j] = out[j];
          record(cross, stride, crossing, tiles, j, out[j]);
        }
      }
      changed = true;
    }
    for (; i < length; ++i) {
      if (line[i] != out[i]) {
        line[i] = out[i];
        record(cross, stride, crossing, tiles, i, out[i]);
        changed = true;
      }
    }
    return changed;
  }

  void record(Cell* cross, Index stride, LineFlags& crossing, TileWalk tiles, Index i, Cell value) {
    const Index tile = tiles.first + (i / kTile) * tiles.step;
    std::uint16_t& changes = tileChanges_[tile];
    if (changes < kTileLimit) {
      if (changes == 0) touchedTiles_.push_back(tile);
      ++changes;
      cross[i * stride] = value;
    }
    crossing.set(i);
    ++done_.cellsDecided;
  }

  // Brings the other copy up to date in the tiles that reached kTileLimit changes in this
  // pass, from the row-major copy after a row pass and to it after a column pass.
  void flushTiles(bool fromRows) {
    for (const Index tile : touchedTiles_) {
      if (tileChanges_[tile] == kTileLimit) {
        const Index r0 = (tile / tileCols_) * kTile;
        const Index c0 = (tile % tileCols_) * kTile;
        const Index rEnd = std::min(rows_, r0 + kTile);
        const Index cEnd = std::min(cols_, c0 + kTile);
        Cell* atRow = grid_.cells.data() + r0 * cols_ + c0;
        Cell* atColumn = columns_ + c0 * rows_ + r0;
        if (fromRows) {
          copyTransposed(atRow, cols_, atColumn, rows_, rEnd - r0, cEnd - c0);
        } else {
          copyTransposed(atColumn, rows_, atRow, cols_, cEnd - c0, rEnd - r0);
        }
      }
      tileChanges_[tile] = 0;
    }
    touchedTiles_.clear();
  }

  Grid& grid_;
  const Clues& rowDefs_;
  const Clues& colDefs_;
  Progress& done_;
  Index rows_;
  Index cols_;
  LineFlags rowDirty_;
  LineFlags colDirty_;
  struct Free {
    void operator()(Cell* cells) const { std::free(cells); }
  };
  std::unique_ptr<Cell[], Free> columnMajor_;
  Cell* columns_ = nullptr;  // column c is columns_[c * rows_] onwards
  Index tileCols_ = 0;
  std::vector<std::uint16_t> tileChanges_;  // per tile, the changes of this pass (up to the limit)
  std::vector<Index> touchedTiles_;         // the tiles with changes in this pass
  std::vector<Cell> result_;
  LineScratch scratch_;
};

}  // namespace

// Alternate row and column passes as the plain iteration does, but solve only the lines that
// changed since they were last solved: a line's result depends on its own cells alone, and
// solving a line twice gives the same line, so an unchanged line cannot change. The passes end
// when a column pass changes no row, which is the same fixpoint (and the same failure) as
// re-solving every line each pass: line logic only ever adds decided cells, and a line that
// fails keeps failing once more of its cells are decided.
Grid solveGrid(const Clues& rowDefs, const Clues& colDefs, Grid grid, const Checkpoint& checkpoint,
               Progress* progress) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  // The quotient test catches a product that wraps around.
  if (grid.rows != rows || grid.cols != cols || grid.cells.size() != rows * cols ||
      (cols != 0 && grid.cells.size() / cols != rows)) {
    throw std::invalid_argument("solveGrid: the grid has " + std::to_string(grid.rows) +
                                " rows of " + std::to_string(grid.cols) + " cells and " +
                                std::to_string(grid.cells.size()) +
                                " cells in all; the definitions ask for " + std::to_string(rows) +
                                " rows of " + std::to_string(cols) + " cells");
  }

  // Line logic only ever decides Unknown cells, so every changed cell adds one decided cell.
  Progress ignored;
  Progress& done = progress ? *progress : ignored;
  done.linesSolved = 0;
  done.cells = grid.cells.size();
  done.cellsDecided = grid.cells.size() - static_cast<Index>(std::count(
                                              grid.cells.begin(), grid.cells.end(), Cell::Unknown));

  // Without columns every row is the empty line, and the column pass yields a grid without
  // rows; the row pass still checks every row definition against its empty row.
  if (rows == 0 || cols == 0) {
    LineScratch scratch;
    for (Index r = 0; r < rows; ++r) {
      if (checkpoint) checkpoint();
      solveLine(rowDefs[r], {}, {}, scratch);
      ++done.linesSolved;
    }
    return Grid{};
  }

  GridState(grid, rowDefs, colDefs, done).run(checkpoint);
  return grid;
}

Clues::Clues(std::span<const LineDefinition> definitions) {
  ends.reserve(definitions.size());
  for (const LineDefinition& definition : definitions) {
    values.insert(values.end(), definition.begin(), definition.end());
    endLine();
  }
}

Grid solveGrid(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
               Grid grid, const Checkpoint& checkpoint) {
  return solveGrid(Clues(rowDefs), Clues(colDefs), std::move(grid), checkpoint);
}

Grid solvePuzzle(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
                 const Checkpoint& checkpoint) {
  return solvePuzzle(Clues(rowDefs), Clues(colDefs), checkpoint);
}

Grid solvePuzzle(const Clues& rowDefs, const Clues& colDefs, const Checkpoint& checkpoint,
                 Progress* progress) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  if (cols != 0 && rows > std::numeric_limits<Index>::max() / cols) throw std::bad_alloc();
  return solveGrid(rowDefs, colDefs, Grid(rows, cols), checkpoint, progress);
}

}  // namespace nonogram
