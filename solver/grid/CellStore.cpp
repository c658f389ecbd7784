// The grid kept as cells for the passes: how a row or column is read, solved and written back.
#include "solver/grid/CellStore.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/bits/Bits.h"
#include "solver/bits/WordSet.h"
#include "solver/grid/BlankLine.h"
#include "solver/grid/KeptPart.h"
#include "solver/grid/LineFlags.h"
#include "solver/grid/Passes.h"
#include "solver/line/EndsAlone.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Placement.h"

namespace nonogram {

namespace {

using wordset::kWordBits;
using wordset::Word;

// The Unknown cells of the `n` from `line`, sixteen at a time.
Index countUnknownIn(const Cell* line, Index n) {
  constexpr auto kUnknown = static_cast<std::uint8_t>(Cell::Unknown);
  Index count = 0;
  Index i = 0;
  for (; i + 16 <= n; i += 16) {
    count += bits::countOnes16(
        bits::equalBytes16(reinterpret_cast<const std::uint8_t*>(line + i), kUnknown));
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

// The lines of one direction of the grid: `count` lines of `length` cells, line i's cell j at
// cells[i * lineStep + j * stride] of the row-major grid.
struct CellLines {
  CellLines(const Clues& definitions, Index lines, Index cells, Index linesApart, Index cellsApart,
            bool allFlagged, Index reach)
      : defs(definitions),
        count(lines),
        length(cells),
        lineStep(linesApart),
        stride(cellsApart),
        alone(lines == 1),
        takesEnds(cells / tuning::kEndsFrom >= reach),
        flags(lines, allFlagged),
        kept(definitions, cells),
        ends(lines, takesEnds) {}

  const Clues& defs;
  Index count;
  Index length;
  Index lineStep;
  Index stride;
  bool alone;      // the grid's only line of its direction, whose crossing lines are single cells
  bool takesEnds;  // the lines are long enough to take their ends alone
  LineFlags flags;
  KeptParts kept;
  EndsAlone ends;
};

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
// open part (KeptPart), and later solves gather, solve, compare and write back only it.
//
// A long line whose whole solve decided cells only near the ends of its open part (within
// `reach` cells of them) has its next solves take those ends alone (solveMiddleEnds): they read,
// solve and write back only the first and last `reach` cells of the open part, a few hundred cells
// instead of thousands, and a column is not gathered for them. When the changes lay deeper, the
// line's ends reach twice, four times ... as far, as long as it stays worth it: on very long
// lines with wide ranges the cells decided next to a decided stretch at an end lie a few
// hundred cells in, and grow inwards from there. On big grids that line logic decides slowly,
// decided cells spread inwards from the edges a few dozen cells a solve, and most solves are
// such. The open part, and the slack its runs leave, follow each solve. The passes solve every
// such line whole again before they end (see Passes.h).
class CellStore {
 public:
  // `blank` tells that the grid has no decided cell.
  CellStore(Grid& grid, const Clues& rowDefs, const Clues& colDefs, bool blank, Index reach)
      : cells_(grid.cells.data()),
        reach_(reach),
        // From a blank grid the first row pass flags the columns it changes, which are then
        // the ones that are not blank; the first column pass solves every column.
        lines_{CellLines(rowDefs, grid.rows, grid.cols, grid.cols, 1, true, reach),
               CellLines(colDefs, grid.cols, grid.rows, 1, grid.cols, !blank, reach)} {
    // A single column is contiguous in the grid already and needs no copy.
    if (lines_.columns.count > 1)
      block_.resize(std::min(kWordBits, lines_.columns.count) * lines_.rows.count);
    // Lines as long as the shorter side fit at once; a longer line grows the buffer only if it
    // still has Unknown cells (see solveOpenPart).
    result_.resize(std::min(lines_.rows.count, lines_.columns.count));
  }

  template <Axis kAxis>
  LineFlags& flags() {
    return lines_.of<kAxis>().flags;
  }

  template <Axis kAxis>
  Index solveBlank(Index line) {
    CellLines& here = lines_.of<kAxis>();
    return solveBlank(here, lines_.across<kAxis>().flags, line, cells_ + line * here.lineStep);
  }

  // Rows are solved in the grid; columns from the block that gatherColumns filled, or from
  // the grid when they take their ends alone or are the only one.
  template <Axis kAxis>
  Index solve(Index line, const Checkpoint& checkpoint) {
    CellLines& here = lines_.of<kAxis>();
    LineFlags& crossing = lines_.across<kAxis>().flags;
    Cell* const cells = cells_ + line * here.lineStep;
    Cell* copy = cells;  // the line as the solve reads and updates it
    if constexpr (kAxis == Axis::Rows) {
      if (here.takesEnds && takesEndsAlone(here, line)) {
        return solveEndsAlone(here, crossing, line, cells, checkpoint);
      }
    } else {
      const Index b = line % kWordBits;
      if (((endsAlone_ >> b) & 1U) != 0) {
        return solveEndsAlone(here, crossing, line, cells, checkpoint);
      }
      if (here.count > 1) copy = block_.data() + b * lines_.rows.count;
    }
    return here.takesEnds ? solveOpenPart<true>(here, crossing, line, copy, cells, checkpoint)
                          : solveOpenPart<false>(here, crossing, line, copy, cells, checkpoint);
  }

  // Before the columns flagged in `flagged`, of word `word` of the column flags, are solved:
  // copies those that take their whole open part to the block.
  void gatherColumns(Index word, Word flagged) {
    const Index first = word * kWordBits;
    endsAlone_ = 0;
    if (lines_.columns.takesEnds) {
      for (Word left = flagged; left != 0; left &= left - 1) {
        const auto b = static_cast<Index>(std::countr_zero(left));
        if (takesEndsAlone(lines_.columns, first + b)) endsAlone_ |= Word{1} << b;
      }
    }
    // Columns that take their ends alone read them from the grid.
    const Word whole = flagged & ~endsAlone_;
    if (lines_.columns.count > 1 && whole != 0) {
      gather(whole, first, std::min(kWordBits, lines_.columns.count - first));
    }
  }

  bool flagEndsAloneLine() {
    return lines_.rows.ends.flagFirstForWhole(lines_.rows.flags) ||
           lines_.columns.ends.flagFirstForWhole(lines_.columns.flags);
  }

 private:
  // The line solver on cells: `runs` on `line` to `out` (which may be the same memory), `open`
  // receiving a part of the result that holds its Unknown cells.
  void solveCells(std::span<const std::int32_t> runs, std::span<const Cell> line,
                  std::span<Cell> out, const Checkpoint& checkpoint, OpenPart& open) {
    requireCompletion(solveLineCells(runs, line, out, scratch_, checkpoint, &open));
  }

  // Copies the flagged columns of the `width` from `first` to the block, column b at
  // block_[b * rows], by block transposes of eight columns at a time (skipping eight none of
  // which is flagged), and of only the rows from the first open one to the last of any flagged
  // column of the eight.
  void gather(Word flagged, Index first, Index width) {
    const Index rows = lines_.rows.count;
    const Index cols = lines_.columns.count;
    const Cell* from = cells_ + first;
    for (Index j0 = 0; j0 < width; j0 += 8) {
      const auto group = static_cast<unsigned>((flagged >> j0) & 0xFFU);
      if (group == 0) continue;
      Index top = rows;
      Index bottom = 0;
      for (unsigned left = group; left != 0; left &= left - 1) {
        const Index c = first + j0 + static_cast<Index>(std::countr_zero(left));
        const OpenPart part =
            openPart(lines_.columns.kept.find(c), rows, lines_.columns.defs[c].size());
        if (part.begin == part.end) continue;
        top = std::min(top, part.begin);
        bottom = std::max(bottom, part.end);
      }
      if (top >= bottom) continue;
      // Rows beyond whole blocks of 8 are copied cell by cell: the span grows to whole blocks
      // where the grid has the rows (a column's cells outside its open part are not read).
      const Index height = std::min(rows, (bottom - top + 7) / 8 * 8);
      top = std::min(top, rows - height);
      copyTransposed(from + top * cols + j0, cols, block_.data() + j0 * rows + top, rows, height,
                     std::min(Index{8}, width - j0), group);
    }
  }

  // Solves the open part of line `index` of `here`. Cell i of the line is line[i] in a copy and
  // cells[i * here.stride] in the grid (the same memory when the line is a row, or the only
  // column), and belongs to line i of the crossing direction, whose flags are `crossing`.
  // Returns the cells it decided; narrows the line's kept part to the part that the result
  // leaves open. With kEnds (the direction's lines are long enough to take their ends alone),
  // the line's EndsAlone learn that its last solve was whole and whether the next takes its
  // ends alone.
  template <bool kEnds>
  Index solveOpenPart(CellLines& here, LineFlags& crossing, Index index, Cell* line, Cell* cells,
                      const Checkpoint& checkpoint) {
    const auto definition = here.defs[index];
    KeptPart* const keep = here.kept.find(index);
    const Index stride = here.stride;
    const OpenPart part = openPart(keep, here.length, definition.size());
    const auto runs = definition.subspan(part.firstRun, part.lastRun - part.firstRun);
    const Index n = part.end - part.begin;
    line += part.begin;
    cells += part.begin * stride;
    // A line left without an open part is decided and matches its definition: solving it
    // again would change nothing.
    if (n == 0) return 0;
    Index decided = 0;
    OpenPart solved;  // the part of the result left open
    if (n > result_.size()) {
      // A line without Unknown cells cannot change, so solving it in place only checks it.
      // The grid's only row or column lies in the grid itself and its crossing lines are
      // single cells: it is solved in place too, flagging every crossing line if it changed.
      // Either way no buffer as long as the grid's longer side.
      const Index unknown = countUnknownIn(line, n);
      if (unknown == 0 || here.alone) {
        solveCells(runs, {line, n}, {line, n}, checkpoint, solved);
        if constexpr (kEnds) here.ends.only.clear(index);
        decided = unknown - countUnknownIn(line, n);
        if (decided != 0) crossing.setAll();
        narrow(keep, solved, KeptPart::kUnknownSlack);
        return decided;
      }
      result_.resize(n);
    }
    Cell* out = result_.data();
    solveCells(runs, {line, n}, {out, n}, checkpoint, solved);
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
      decided += bits::countOnes16(changed);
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
    // Only a line long enough to take its ends alone needs its slack.
    if constexpr (!kEnds) {
      narrow(keep, solved, KeptPart::kUnknownSlack);
      return decided;
    }
    // The line takes its ends alone next when it is long enough for ends that reach as far as
    // this solve changed cells: reach_, or twice, four times ... that.
    unsigned shift = 0;
    while ((reach_ << shift) < deepest && (reach_ << shift) <= n / tuning::kEndsFrom) ++shift;
    const bool endsNext = n / tuning::kEndsFrom >= (reach_ << shift);
    here.ends.reachShift[index] = static_cast<std::uint8_t>(endsNext ? shift : 0);
    narrow(keep, solved, endsNext ? slackOf(runs, solved) : KeptPart::kUnknownSlack);
    here.ends.only.clear(index);
    if (endsNext) {
      here.ends.first.set(index);
    } else {
      here.ends.first.clear(index);
    }
    return decided;
  }

  // Whether line `index` of `here` is to take its ends alone.
  bool takesEndsAlone(const CellLines& here, Index index) const {
    if (here.kept.empty() || !here.ends.first.has(index)) return false;
    const KeptPart& part = here.kept[index];
    return endsAloneWorth(part.end - part.begin, part.slack, reach_ << here.ends.reachShift[index]);
  }

  // Solves only the ends of the open part of line `index` of `here`, as solveOpenPart does the
  // whole part (solveMiddleEnds): its first and last cells as far as the line's reach are read from
  // the grid (cells[i * here.stride] for cell i of the line), and the changed ones written back,
  // their crossing lines flagged in `crossing`. The line is flagged in its EndsAlone for a whole
  // solve before the grid is done.
  Index solveEndsAlone(CellLines& here, LineFlags& crossing, Index index, Cell* cells,
                       const Checkpoint& checkpoint) {
    KeptPart& keep = here.kept[index];
    const Index stride = here.stride;
    const OpenPart part = keep.middle();
    const auto runs = here.defs[index].subspan(part.firstRun, part.lastRun - part.firstRun);
    const Index n = part.end - part.begin;
    const Index reach = reach_ << here.ends.reachShift[index];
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
    // The runs cut off, each with a cell after it, and the cells they leave.
    // Counted in 64 bits, so that going below zero on the way is undone by the runs.
    std::uint64_t slack = std::uint64_t{keep.slack} + (solved.end - solved.begin) - n;
    for (Index j = 0; j < solved.firstRun; ++j) slack += static_cast<Index>(runs[j]) + 1;
    for (Index j = solved.lastRun; j < runs.size(); ++j) {
      slack += static_cast<Index>(runs[j]) + 1;
    }
    keep.narrow(solved, slack);
    here.ends.only.set(index);
    return decided;
  }

  // Solves line `index` of `here`, none of whose cells is decided and which has not been
  // solved before, as solveOpenPart does: decideBlankLine's cells are written straight to the
  // grid, cells[i * here.stride] for cell i, each one's crossing line flagged in `crossing`
  // (all of them when the line is alone). The line itself is not read.
  Index solveBlank(CellLines& here, LineFlags& crossing, Index index, Cell* cells) {
    const auto definition = here.defs[index];
    KeptPart* const keep = here.kept.find(index);
    const Index n = here.length;
    const Index stride = here.stride;
    const bool alone = here.alone;
    assert(!keep || (keep->begin == 0 && keep->end == n && keep->firstRun == 0));
    const placement::Packed packed = placement::packed(definition);
    if (!placement::runsFit(packed, n)) throw NoSolution();
    Index decided = 0;
    const bool closed =
        decideBlankLine(definition, n, packed, [&](Index from, Index to, Cell cell) {
          if (stride == 1) {
            std::fill(cells + from, cells + to, cell);
          } else {
            for (Index i = from; i < to; ++i) cells[i * stride] = cell;
          }
          if (!alone) crossing.setRange(from, to);
          decided += to - from;
        });
    if (closed) narrow(keep, {0, 0, 0, 0}, KeptPart::kUnknownSlack);
    if (decided != 0 && alone) crossing.setAll();
    return decided;
  }

  // The cells that the runs [open.firstRun, open.lastRun) of `runs` leave to spare in the cells
  // [open.begin, open.end), as KeptPart::narrow takes it (wrapped around when they do not fit).
  static std::uint64_t slackOf(std::span<const std::int32_t> runs, const OpenPart& open) {
    const auto here = runs.subspan(open.firstRun, open.lastRun - open.firstRun);
    return std::uint64_t{open.end - open.begin} - placement::packed(here).needed;
  }

  Cell* cells_;
  Index reach_;  // how far from its ends a line's changes may lie for it to try its ends alone
  Directions<CellLines> lines_;
  Word endsAlone_ = 0;       // of the columns gatherColumns saw, those taking their ends alone
  std::vector<Cell> block_;  // up to 64 columns, column b from block_[b * rows]
  std::vector<Cell> result_;
  std::vector<Cell> endsCells_;   // a line's ends as read from the grid, then as solved
  std::vector<Cell> endsBuffer_;  // the lines that solveMiddleEnds makes of them
  LineScratch scratch_;
};

}  // namespace

Index countUnknown(std::span<const Cell> cells) {
  return countUnknownIn(cells.data(), cells.size());
}

void solveGridInCells(const Clues& rowDefs, const Clues& colDefs, Grid& grid, bool blank,
                      Index reach, const Checkpoint& checkpoint, Progress& done) {
  CellStore store(grid, rowDefs, colDefs, blank, reach);
  runPasses(store, blank, checkpoint, done);
}

}  // namespace nonogram
