// The grid solver: row and column passes of line logic until nothing changes.
#include "solver/grid/GridSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/bits/Bits.h"
#include "solver/bits/WordSet.h"
#include "solver/grid/LineFlags.h"
#include "solver/grid/PlaneGridSolver.h"
#include "solver/line/EndsAlone.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Placement.h"

namespace nonogram {

namespace {

using Word = std::uint64_t;
constexpr Index kWordBits = 64;

constexpr Word kLowBits = 0x0101010101010101ULL;
constexpr Word kLow7Bits = 0x7F7F7F7F7F7F7F7FULL;

// Bit 0 of each byte of `word` set when the byte is not zero, the other bits clear.
Word nonZeroBytes(Word word) {
  return ((((word & kLow7Bits) + kLow7Bits) | word) & ~kLow7Bits) >> 7;
}

// The bytes set in `flags` (bit 0 of a byte only): the sum of the bytes, gathered in the top
// byte by the multiply. Without a population count instruction in every target's baseline.
Index countBytes(Word flags) { return static_cast<Index>((flags * kLowBits) >> 56); }

// The bits set in each byte value, for counting without a population count instruction, which
// not every target's baseline has (std::popcount may then be a library call).
constexpr std::array<std::uint8_t, 256> kBitsInByte = [] {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned value = 1; value < 256; ++value) {
    counts[value] = static_cast<std::uint8_t>(counts[value >> 1] + (value & 1U));
  }
  return counts;
}();

// The bits set in the 16-bit `mask`.
Index countSixteen(unsigned mask) { return kBitsInByte[mask & 0xFFU] + kBitsInByte[mask >> 8]; }

// The Unknown cells of the `n` from `line`, eight at a time.
Index countUnknown(const Cell* line, Index n) {
  Index count = 0;
  Index i = 0;
  for (; i + sizeof(Word) <= n; i += sizeof(Word)) {
    Word word;
    std::memcpy(&word, line + i, sizeof(Word));
    count += sizeof(Word) - countBytes(nonZeroBytes(word));
  }
  for (; i < n; ++i) count += line[i] == Cell::Unknown ? 1 : 0;
  return count;
}

// Writes the `height` x `width` cells from `from` (rows `fromStride` apart) transposed to `to`
// (rows `toStride` apart): to[j * toStride + i] = from[i * fromStride + j], for the columns j
// whose bit is set in `columns` and maybe others. Blocks of 8 x 8 cells go through
// bits::transposeBytes8x8, skipping eight columns none of which is wanted; the edges cell by
// cell.
void copyTransposed(const Cell* from, Index fromStride, Cell* to, Index toStride, Index height,
                    Index width, Word columns) {
  const Index blockHeight = height - height % 8;
  const Index blockWidth = width - width % 8;
  for (Index j0 = 0; j0 < blockWidth; j0 += 8) {
    if (((columns >> j0) & 0xFF) == 0) continue;
    for (Index i0 = 0; i0 < blockHeight; i0 += 8) {
      bits::transposeBytes8x8(reinterpret_cast<const std::uint8_t*>(from + i0 * fromStride + j0),
                              fromStride, reinterpret_cast<std::uint8_t*>(to + j0 * toStride + i0),
                              toStride);
    }
  }
  const auto copy = [&](Index i, Index j) {
    if (((columns >> j) & 1U) != 0) to[j * toStride + i] = from[i * fromStride + j];
  };
  for (Index j = blockWidth; j < width; ++j) {
    for (Index i = 0; i < blockHeight; ++i) copy(i, j);
  }
  for (Index i = blockHeight; i < height; ++i) {
    for (Index j = 0; j < width; ++j) copy(i, j);
  }
}

// Rows are solved where they lie in the row-major grid; columns are copied out 64 at a time (one
// word of column flags) by 8 x 8 block transposes. A line solve writes its result to a buffer,
// which is compared with the line sixteen cells at a time; only the cells that changed (and those
// between them in a sixteen) are written to the grid, and only the crossing lines of changed cells
// are flagged.
//
// Decided cells never change, so once a solve leaves a line with decided ends that hold whole
// runs (a prefix that ends in a White cell and holds the definition's first runs, and likewise
// a suffix), those cells and runs are the same in every later solve: the line's completions are
// the ends joined to the completions of the rest under the other runs. Each line keeps that
// open part, and later solves gather, solve, compare and write back only it.
//
// A grid that starts without decided cells has only such cells in every row, and in every column
// that no row changed, until its first solve: those solves need neither the line nor a buffer
// (see solveBlank).
//
// A long line whose whole solve decided cells only near the ends of its open part (within
// `reach` cells of them) has its next solves take those ends alone (solveEnds): they read, solve
// and write back only the first and last `reach` cells of the open part, a few hundred cells
// instead of thousands, and a column is not gathered for them. When the changes lay deeper, the
// line's ends reach twice, four times ... as far, as long as it stays worth it: on very long
// lines with wide ranges the cells decided next to a decided stretch at an end lie a few
// hundred cells in, and grow inwards from there. On big grids that line logic
// decides slowly, decided cells spread inwards from the edges a few dozen cells a solve, and
// most solves are such. The open part, and the slack its runs leave, follow each solve. A solve
// of the ends decides only cells that the whole solve decides, but may miss some; so once the
// passes change nothing, a line whose last solve took only its ends is solved whole, one at a
// time, and the passes go on while that changes cells, before the next such line is: a line
// whose cells change again meanwhile would need its whole solve again. They end with every
// line's last solve whole and nothing changed since: the same fixpoint and the same failure as
// solving whole lines throughout.
class GridState {
 public:
  // `blank` tells that the grid has no decided cell.
  GridState(Grid& grid, const Clues& rowDefs, const Clues& colDefs, Progress& done, bool blank,
            Index reach)
      : grid_(grid),
        rowDefs_(rowDefs),
        colDefs_(colDefs),
        done_(done),
        rows_(grid.rows),
        cols_(grid.cols),
        blank_(blank),
        reach_(reach),
        rowDirty_(rows_, true),
        // From a blank grid the first row pass flags the columns it changes, which are then
        // the ones that are not blank; the first column pass solves every column.
        colDirty_(cols_, !blank),
        rowOpen_(openParts(rowDefs, cols_)),
        colOpen_(openParts(colDefs, rows_)),
        rowEnds_(rows_, cols_ / tuning::kEndsFrom >= reach),
        colEnds_(cols_, rows_ / tuning::kEndsFrom >= reach),
        rowsTakeEnds_(cols_ / tuning::kEndsFrom >= reach),
        colsTakeEnds_(rows_ / tuning::kEndsFrom >= reach) {
    // A single column is contiguous in the grid already and needs no copy.
    if (cols_ > 1) block_.resize(std::min(kWordBits, cols_) * rows_);
    // Lines as long as the shorter side fit at once; a longer line grows the buffer only if it
    // still has Unknown cells (see solve).
    result_.resize(std::min(rows_, cols_));
  }

  // Row and column passes until a column pass changes no cell and every line's last solve was
  // whole.
  void run(const Checkpoint& checkpoint) {
    Cell* const cells = grid_.cells.data();
    bool rowsPending = true;
    bool blank = blank_;  // the first pass from a blank grid
    const auto endsLeft = [&] {
      return rowEnds_.solveWhole(rowDirty_) || colEnds_.solveWhole(colDirty_);
    };
    const auto solveRow = rowsTakeEnds_ ? &GridState::solve<true> : &GridState::solve<false>;
    const auto solveColumn = colsTakeEnds_ ? &GridState::solve<true> : &GridState::solve<false>;
    while (rowsPending || endsLeft()) {
      rowDirty_.drain([&](Index r) {
        if (checkpoint) checkpoint();
        Cell* row = cells + r * cols_;
        if (blank) {
          solveBlank(rowDefs_[r], keptPart(rowOpen_, r), cols_, row, 1, colDirty_, rows_ == 1);
        } else if (rowsTakeEnds_ && takesEndsAlone(rowOpen_, rowEnds_, r)) {
          solveEndsAlone(rowDefs_[r], rowOpen_[r], row, 1, colDirty_, checkpoint, rowEnds_, r);
        } else {
          (this->*solveRow)(rowDefs_[r], keptPart(rowOpen_, r), cols_, row, row, 1, colDirty_,
                            rows_ == 1, checkpoint, {&rowEnds_, r});
        }
      });
      rowsPending = false;
      for (Index w = 0; w < colDirty_.words(); ++w) {
        const Word changed = colDirty_.take(w);
        const Word blankColumns = blank ? ~changed & colDirty_.linesIn(w) : 0;
        const Word flagged = changed | blankColumns;
        if (flagged == 0) continue;
        const Index first = w * kWordBits;
        const Index width = std::min(kWordBits, cols_ - first);
        // Columns that take their ends alone read them from the grid: only the others are
        // gathered.
        Word endsAlone = 0;
        for (Word left = changed; left != 0; left &= left - 1) {
          const auto b = static_cast<Index>(std::countr_zero(left));
          if (colsTakeEnds_ && takesEndsAlone(colOpen_, colEnds_, first + b)) {
            endsAlone |= Word{1} << b;
          }
        }
        if (cols_ > 1 && (changed & ~endsAlone) != 0) gather(changed & ~endsAlone, first, width);
        for (Word left = flagged; left != 0; left &= left - 1) {
          const auto b = static_cast<Index>(std::countr_zero(left));
          const Index c = first + b;
          if (checkpoint) checkpoint();
          Cell* column = cols_ > 1 ? block_.data() + b * rows_ : cells;
          const bool solvedChange =
              ((blankColumns >> b) & 1U) != 0
                  ? solveBlank(colDefs_[c], keptPart(colOpen_, c), rows_, cells + c, cols_,
                               rowDirty_, cols_ == 1)
              : ((endsAlone >> b) & 1U) != 0
                  ? solveEndsAlone(colDefs_[c], colOpen_[c], cells + c, cols_, rowDirty_,
                                   checkpoint, colEnds_, c)
                  : (this->*solveColumn)(colDefs_[c], keptPart(colOpen_, c), rows_, column,
                                         cells + c, cols_, rowDirty_, cols_ == 1, checkpoint,
                                         {&colEnds_, c});
          if (solvedChange) rowsPending = true;
        }
      }
      blank = false;
    }
  }

 private:
  // Copies the flagged columns of the `width` from `first` to the block, column b at
  // block_[b * rows_], by block transposes of eight columns at a time (skipping eight none of
  // which is flagged), and of only the rows from the first open one to the last of any flagged
  // column of the eight.
  void gather(Word flagged, Index first, Index width) {
    const Cell* from = grid_.cells.data() + first;
    for (Index j0 = 0; j0 < width; j0 += 8) {
      const auto group = static_cast<unsigned>((flagged >> j0) & 0xFFU);
      if (group == 0) continue;
      Index top = rows_;
      Index bottom = 0;
      for (unsigned left = group; left != 0; left &= left - 1) {
        const Index c = first + j0 + static_cast<Index>(std::countr_zero(left));
        const Part part = openPart(keptPart(colOpen_, c), rows_, colDefs_[c].size());
        if (part.begin == part.end) continue;
        top = std::min(top, part.begin);
        bottom = std::max(bottom, part.end);
      }
      if (top >= bottom) continue;
      // Rows beyond whole blocks of 8 are copied cell by cell: the span grows to whole blocks
      // where the grid has the rows (a column's cells outside its open part are not read).
      const Index height = std::min(rows_, (bottom - top + 7) / 8 * 8);
      top = std::min(top, rows_ - height);
      copyTransposed(from + top * cols_ + j0, cols_, block_.data() + j0 * rows_ + top, rows_,
                     height, std::min(Index{8}, width - j0), group);
    }
  }

  // The cells [begin, end) of a line and the runs [firstRun, lastRun) of its definition that
  // its decided ends leave open, kept for every line of a direction whose lines are long
  // enough to gain from it and short enough to count in 32 bits; a line of a direction without
  // them is open from end to end.
  struct Open {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t firstRun;
    std::uint32_t lastRun;
    // The cells its runs leave to spare, once a solve has found them to fit (kUnknownSlack
    // before, or when more than 32 bits would count).
    std::uint32_t slack;
  };
  static constexpr std::uint32_t kUnknownSlack = std::numeric_limits<std::uint32_t>::max();
  struct Part {
    Index begin;
    Index end;
    Index firstRun;
    Index lastRun;
  };

  // The lines of a direction that solve takes by their ends alone.
  struct Ends {
    // `takes` tells that the direction's lines are long enough to take their ends alone.
    Ends(Index count, bool takes)
        : first(count, false), only(count, false), reachShift(takes ? count : 0, 0) {}
    LineFlags first;  // lines whose next solve tries their ends alone
    LineFlags only;   // lines whose last solve took only their ends
    // How far from its ends each line's solves of its ends reach: reach_ shifted left by this.
    std::vector<std::uint8_t> reachShift;

    // Flags in `dirty`, for a whole solve, the first line whose last solve took only its ends;
    // returns whether there was one.
    bool solveWhole(LineFlags& dirty) { return only.moveFirstTo(dirty, first); }
  };
  // Line `index` of a direction and its direction's Ends.
  struct EndsOf {
    Ends* ends;
    Index index;
  };

  static std::vector<Open> openParts(const Clues& definitions, Index length) {
    std::vector<Open> open;
    if (length < tuning::kKeepOpenFrom || length > std::numeric_limits<std::uint32_t>::max())
      return open;
    open.reserve(definitions.size());
    for (Index line = 0; line < definitions.size(); ++line) {
      open.push_back({0, static_cast<std::uint32_t>(length), 0,
                      static_cast<std::uint32_t>(definitions[line].size()), kUnknownSlack});
    }
    return open;
  }

  // The kept open part of line `line` in `open`, or null when its direction keeps none.
  static Open* keptPart(std::vector<Open>& open, Index line) {
    return open.empty() ? nullptr : &open[line];
  }

  // The open part that `keep` holds, or the whole line of `length` cells and its `runs` runs
  // when it is null.
  static Part openPart(const Open* keep, Index length, Index runs) {
    if (!keep) return {0, length, 0, runs};
    return {keep->begin, keep->end, keep->firstRun, keep->lastRun};
  }

  // Solves the open part of a line with its runs of `definition`: `keep` holds it, or is null
  // for a line open from end to end of `length` cells. Cell i of the line is line[i] in a copy
  // and cells[i * stride] in the grid (the same memory when the line is a row, or the only
  // column), and belongs to crossing line i. `alone` tells that the line is the grid's only
  // row or column. Returns whether a cell changed; narrows `keep` to the part that the result
  // leaves open. With kEnds (the line's direction has lines long enough to take their ends
  // alone), `ends` learns that the line's last solve was whole and whether the next takes its
  // ends alone.
  template <bool kEnds>
  bool solve(std::span<const std::int32_t> definition, Open* keep, Index length, Cell* line,
             Cell* cells, Index stride, LineFlags& crossing, bool alone,
             const Checkpoint& checkpoint, EndsOf ends) {
    const Part part = openPart(keep, length, definition.size());
    const auto runs = definition.subspan(part.firstRun, part.lastRun - part.firstRun);
    const Index n = part.end - part.begin;
    line += part.begin;
    cells += part.begin * stride;
    // A line left without an open part is decided and matches its definition: solving it
    // again would change nothing.
    if (n == 0) {
      ++done_.linesSolved;
      return false;
    }
    Index decided = 0;
    OpenPart solved;  // the part of the result left open
    if (n > result_.size()) {
      // A line without Unknown cells cannot change, so solving it in place only checks it.
      // The grid's only row or column lies in the grid itself and its crossing lines are
      // single cells: it is solved in place too, flagging every crossing line if it changed.
      // Either way no buffer as long as the grid's longer side.
      const Index unknown = countUnknown(line, n);
      if (unknown == 0 || alone) {
        requireCompletion(
            solveLineCells(runs, {line, n}, {line, n}, scratch_, checkpoint, &solved));
        if constexpr (kEnds) ends.ends->only.clear(ends.index);
        ++done_.linesSolved;
        decided = unknown - countUnknown(line, n);
        if (decided != 0) {
          done_.cellsDecided += decided;
          crossing.setAll();
        }
        narrow(keep, part, solved, kUnknownSlack);
        return decided != 0;
      }
      result_.resize(n);
    }
    Cell* out = result_.data();
    requireCompletion(solveLineCells(runs, {line, n}, {out, n}, scratch_, checkpoint, &solved));
    ++done_.linesSolved;
    // How far from the nearer end the changed cell farthest from both lies: cell j is
    // min(j + 1, n - j) cells from it. A sixteen whose changes hold the middle reaches it.
    Index deepest = 0;
    const auto reaches = [&](Index low, Index high) {
      const Index middle = (n - 1) / 2;
      deepest = std::max(deepest,
                         low <= middle && middle <= high
                             ? n - middle
                             : std::max(std::min(low + 1, n - low), std::min(high + 1, n - high)));
    };
    // Counted here and added once: the progress is read only at checkpoints.
    const auto take = [&](Index j) {
      if constexpr (kEnds) reaches(j, j);
      line[j] = out[j];
      cells[j * stride] = out[j];
      crossing.set(part.begin + j);
      ++decided;
    };
    // Sixteen cells at a time, the last sixteen overlapping those before them, which agree by
    // then.
    constexpr Index kStep = 16;
    const auto takeSixteen = [&](Index i) {
      const unsigned changed =
          bits::differingBytes16(reinterpret_cast<const std::uint8_t*>(line + i),
                                 reinterpret_cast<const std::uint8_t*>(out + i));
      if (changed == 0) return;
      if constexpr (kEnds) {
        reaches(i + static_cast<Index>(std::countr_zero(changed)),
                i + 31 - static_cast<Index>(std::countl_zero(changed)));
      }
      // The whole sixteen to the line (its unchanged cells are the same); to the grid, when the
      // line is a copy, the cells from the first changed one to the last (writing the unchanged
      // ones between as they are costs less than picking out the changed ones); and their
      // crossing lines flagged sixteen at a time.
      std::memcpy(line + i, out + i, kStep);
      if (cells != line) {
        const Index last = i + 31 - static_cast<Index>(std::countl_zero(changed));
        for (Index j = i + static_cast<Index>(std::countr_zero(changed)); j <= last; ++j) {
          cells[j * stride] = out[j];
        }
      }
      crossing.setSixteen(part.begin + i, changed);
      decided += countSixteen(changed);
    };
    Index i = 0;
    for (; i + kStep <= n; i += kStep) takeSixteen(i);
    if (i < n && n >= kStep) {
      takeSixteen(n - kStep);
      i = n;
    }
    for (; i < n; ++i) {
      if (line[i] != out[i]) take(i);
    }
    done_.cellsDecided += decided;
    // Only a line long enough to take its ends alone needs its slack.
    if constexpr (!kEnds) {
      narrow(keep, part, solved, kUnknownSlack);
      return decided != 0;
    }
    // The line takes its ends alone next when it is long enough for ends that reach as far as
    // this solve changed cells: reach_, or twice, four times ... that.
    unsigned shift = 0;
    while ((reach_ << shift) < deepest && (reach_ << shift) <= n / tuning::kEndsFrom) ++shift;
    const bool endsNext = n / tuning::kEndsFrom >= (reach_ << shift);
    ends.ends->reachShift[ends.index] = static_cast<std::uint8_t>(endsNext ? shift : 0);
    narrow(keep, part, solved, endsNext ? slackOf(runs, solved) : kUnknownSlack);
    ends.ends->only.clear(ends.index);
    if (endsNext) {
      ends.ends->first.set(ends.index);
    } else {
      ends.ends->first.clear(ends.index);
    }
    return decided != 0;
  }

  // Whether line `index` of a direction, with its kept parts `open` and its Ends, is to take
  // its ends alone.
  bool takesEndsAlone(const std::vector<Open>& open, const Ends& ends, Index index) const {
    if (open.empty() || !ends.first.has(index)) return false;
    const Open& part = open[index];
    return endsAloneWorth(part.end - part.begin, part.slack, reach_ << ends.reachShift[index]);
  }

  // Solves only the ends of the open part that `keep` holds, as solve does the whole part
  // (solveEnds): its first and last reach_ cells are read from the grid (cells[i * stride] for
  // cell i of the line), and the changed ones written back, their crossing lines flagged. The
  // line is flagged in `ends` for a whole solve before the grid is done.
  bool solveEndsAlone(std::span<const std::int32_t> definition, Open& keep, Cell* cells,
                      Index stride, LineFlags& crossing, const Checkpoint& checkpoint, Ends& ends,
                      Index index) {
    const Part part = openPart(&keep, 0, 0);
    const auto runs = definition.subspan(part.firstRun, part.lastRun - part.firstRun);
    const Index n = part.end - part.begin;
    const Index reach = reach_ << ends.reachShift[index];
    cells += part.begin * stride;
    endsCells_.resize(4 * reach);
    Cell* in = endsCells_.data();  // the first reach cells, then the last
    Cell* out = in + 2 * reach;
    if (stride == 1) {
      std::copy(cells, cells + reach, in);
      std::copy(cells + n - reach, cells + n, in + reach);
    } else {
      for (Index i = 0; i < reach; ++i) {
        in[i] = cells[i * stride];
        in[reach + i] = cells[(n - reach + i) * stride];
      }
    }
    OpenPart solved;
    requireCompletion(solveMiddleEnds(runs, n, keep.slack, {in, reach}, {in + reach, reach},
                                      {out, reach}, {out + reach, reach}, scratch_, checkpoint,
                                      endsBuffer_, solved));
    ++done_.linesSolved;
    Index decided = 0;
    const auto take = [&](Index i) {
      const Index at = i < reach ? i : n - 2 * reach + i;
      cells[at * stride] = out[i];
      crossing.set(part.begin + at);
      ++decided;
    };
    // Sixteen cells at a time, then one by one.
    Index i = 0;
    for (; i + 16 <= 2 * reach; i += 16) {
      for (unsigned changed =
               bits::differingBytes16(reinterpret_cast<const std::uint8_t*>(in + i),
                                      reinterpret_cast<const std::uint8_t*>(out + i));
           changed != 0; changed &= changed - 1) {
        take(i + static_cast<Index>(std::countr_zero(changed)));
      }
    }
    for (; i < 2 * reach; ++i) {
      if (in[i] != out[i]) take(i);
    }
    done_.cellsDecided += decided;
    // The runs cut off, each with a cell after it, and the cells they leave.
    // Counted in 64 bits, so that going below zero on the way is undone by the runs.
    std::uint64_t slack = std::uint64_t{keep.slack} + (solved.end - solved.begin) - n;
    for (Index j = 0; j < solved.firstRun; ++j) slack += static_cast<Index>(runs[j]) + 1;
    for (Index j = solved.lastRun; j < runs.size(); ++j) {
      slack += static_cast<Index>(runs[j]) + 1;
    }
    narrow(&keep, part, solved, slack);
    ends.only.set(index);
    return decided != 0;
  }

  // Solves a line of `length` cells none of which is decided and which has not been solved
  // before, as solve does: what line logic decides on it follows from its definition alone (the
  // runs packed to either end, as placement::forEachOverlap tells), and is written straight to
  // the grid, cells[i * stride] for cell i, each decided cell's crossing line flagged (all of
  // them when the line is alone). The line itself is not read.
  bool solveBlank(std::span<const std::int32_t> definition, Open* keep, Index length, Cell* cells,
                  Index stride, LineFlags& crossing, bool alone) {
    assert(!keep || (keep->begin == 0 && keep->end == length && keep->firstRun == 0));
    const Index n = length;
    const Index k = definition.size();
    // As the line solver checks: the entries plus one separator between neighbours must fit,
    // and an entry below 1 fails the line.
    const placement::Packed packed = placement::packed(definition);
    if (!packed.positive || packed.needed > n) throw NoSolution();
    ++done_.linesSolved;
    const Index slack = n - static_cast<Index>(packed.needed);
    Index decided = 0;
    placement::forEachOverlap(definition, n, slack, packed.longest,
                              [&](Index from, Index to, Cell cell) {
                                if (stride == 1) {
                                  std::fill(cells + from, cells + to, cell);
                                } else {
                                  for (Index i = from; i < to; ++i) cells[i * stride] = cell;
                                }
                                if (!alone) crossing.setRange(from, to);
                                decided += to - from;
                              });
    // Without runs or without slack the line has one completion: nothing is left open.
    if (k == 0 || slack == 0) narrow(keep, {0, n, 0, k}, {0, 0, 0, 0}, kUnknownSlack);
    if (decided == 0) return false;
    done_.cellsDecided += decided;
    if (alone) crossing.setAll();
    return true;
  }

  // The cells that the runs [open.firstRun, open.lastRun) of `runs` leave to spare in the cells
  // [open.begin, open.end), as narrow takes it (wrapped around when they do not fit).
  static std::uint64_t slackOf(std::span<const std::int32_t> runs, const OpenPart& open) {
    const auto here = runs.subspan(open.firstRun, open.lastRun - open.firstRun);
    return std::uint64_t{open.end - open.begin} - placement::packed(here).needed;
  }

  // Narrows `keep` (if any) from `part` to the part `open` of it that its solve left open, whose
  // runs leave `slack` cells to spare (a value that wrapped around below zero, or does not fit
  // in 32 bits, is kept as unknown).
  static void narrow(Open* keep, const Part& part, const OpenPart& open, std::uint64_t slack) {
    if (!keep) return;
    *keep = {static_cast<std::uint32_t>(part.begin + open.begin),
             static_cast<std::uint32_t>(part.begin + open.end),
             static_cast<std::uint32_t>(part.firstRun + open.firstRun),
             static_cast<std::uint32_t>(part.firstRun + open.lastRun),
             slack < kUnknownSlack ? static_cast<std::uint32_t>(slack) : kUnknownSlack};
  }

  Grid& grid_;
  const Clues& rowDefs_;
  const Clues& colDefs_;
  Progress& done_;
  Index rows_;
  Index cols_;
  bool blank_;
  Index reach_;  // how far from its ends a line's changes may lie for it to try its ends alone
  LineFlags rowDirty_;
  LineFlags colDirty_;
  std::vector<Cell> block_;  // up to 64 columns, column b from block_[b * rows_]
  std::vector<Cell> result_;
  std::vector<Cell> endsCells_;   // a line's ends as read from the grid, then as solved
  std::vector<Cell> endsBuffer_;  // the lines that solveEnds makes of them
  LineScratch scratch_;
  std::vector<Open> rowOpen_;  // empty when rows are not long enough to keep their open parts
  std::vector<Open> colOpen_;
  Ends rowEnds_;
  Ends colEnds_;
  // Whether the rows (columns) are long enough to take their ends alone.
  bool rowsTakeEnds_;
  bool colsTakeEnds_;
};

// Alternate row and column passes as the plain iteration does, but solve only the lines that
// changed since they were last solved: a line's result depends on its own cells alone, and
// solving a line twice gives the same line, so an unchanged line cannot change. The passes end
// when a column pass changes no row, which is the same fixpoint (and the same failure) as
// re-solving every line each pass: line logic only ever adds decided cells, and a line that
// fails keeps failing once more of its cells are decided. `decided` counts the grid's decided
// cells. `planes` lets a grid whose lines are short enough be kept as bit sets.
Grid solveFrom(const Clues& rowDefs, const Clues& colDefs, Grid grid, Index decided, Index reach,
               bool planes, const Checkpoint& checkpoint, Progress* progress) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  // Line logic only ever decides Unknown cells, so every changed cell adds one decided cell.
  Progress ignored;
  Progress& done = progress ? *progress : ignored;
  done.linesSolved = 0;
  done.cells = grid.cells.size();
  done.cellsDecided = decided;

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

  if (planes && planesFit(rows, cols)) {
    solveGridInPlanes(rowDefs, colDefs, grid, decided == 0, checkpoint, done);
  } else {
    GridState(grid, rowDefs, colDefs, done, decided == 0, reach).run(checkpoint);
  }
  return grid;
}

// solveGrid, after checking the grid's shape against the definitions.
Grid solveGridChecked(const Clues& rowDefs, const Clues& colDefs, Grid grid, Index reach,
                      bool planes, const Checkpoint& checkpoint, Progress* progress) {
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
  const Index decided = grid.cells.size() - countUnknown(grid.cells.data(), grid.cells.size());
  return solveFrom(rowDefs, colDefs, std::move(grid), decided, reach, planes, checkpoint, progress);
}

}  // namespace

Grid solveGrid(const Clues& rows, const Clues& cols, Grid grid, const SolveOptions& options) {
  return solveGridChecked(rows, cols, std::move(grid), tuning::kEndsReach, true, options.checkpoint,
                          options.progress);
}

Grid solveGridReaching(const Clues& rowDefs, const Clues& colDefs, Grid grid, Index reach,
                       const Checkpoint& checkpoint, Progress* progress) {
  return solveGridChecked(rowDefs, colDefs, std::move(grid), reach, false, checkpoint, progress);
}

Grid solvePuzzle(const Clues& rows, const Clues& cols, const SolveOptions& options) {
  if (cols.size() != 0 && rows.size() > std::numeric_limits<Index>::max() / cols.size()) {
    throw std::bad_alloc();
  }
  // A grid just made has no decided cell to count.
  return solveFrom(rows, cols, Grid(rows.size(), cols.size()), 0, tuning::kEndsReach, true,
                   options.checkpoint, options.progress);
}

}  // namespace nonogram
