// Exact line logic for one line, bit-parallel over the places each run can take.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "solver/Bits.h"
#include "solver/Nonogram.h"
#include "solver/Placement.h"
#include "solver/WordSet.h"

namespace nonogram {

// How it works
// ------------
// Pad the line with a White cell at each end, so cell i of the line is padded cell i + 1 and
// the padded line has n + 2 cells. Place the runs as early as they go: run j starts no earlier
// than lo_j = 1 + sum over t < j of (a_t + 1), and the runs have slack = n + 1 - sum of
// (a_t + 1) cells to spare, so run j starts at lo_j + d with d in [0, slack]. A completion is
// a choice d_0 <= d_1 <= ... <= d_{k-1}: runs j - 1 and j leave the gap of cells
// [lo_j + d_{j-1} - 1, lo_j + d_j) between them, at least one cell wide. Counting a run -1 at
// d = 0 and a run k at d = slack, gap 0 and gap k are the line's two ends, padding included.
//
// One pass from the left keeps, as bit sets over d:
//   at(j, d)  for run j - 1: runs 0..j-1 fit the cells left of lo_{j-1} + d + a_{j-1}, with
//             run j - 1 at exactly d;
//   gap(j, e) for gap j: moreover the gap after run j - 1 may be White from its first cell up
//             to cell lo_j + e - 1, so that run j may start at e.
// gap(j) is at(j) flooded to higher d through the cells that may be White: one carry-
// propagating addition. at(j + 1) is gap(j) and "no White cell under run j at d", a window
// test of O(log a_j) shifted ANDs. The same pass over the reversed line and definition gives
// the sets from the right, in which d reads slack - d. Run j can stand at d when both passes
// allow it, and cell lo_j + e - 1 can be White when gap j reaches it from both sides. A cell
// that can be only one colour is decided.
//
// Example: definition [1, 2] on UUUUU. lo = 1, 3 and slack = 1. From the left, run 0 may
// stand at d = 0 or 1 and run 1 at 0 or 1; from the right the same. Run 0 covers cells 0 or
// 1, run 1 cells 2-3 or 3-4: cell 3 is always Black. Every other cell lies in some gap:
// UUUBU.

namespace {

using namespace wordset;

// Writes the decided line: a given cell stays, an Unknown cell takes the one colour possible
// for it (`canBlack` and `canWhite` hold padded cells, cell i at bit i + 1). False when some
// Unknown cell can be neither.
bool decideCells(std::span<const Cell> line, std::span<Cell> out, const Word* canBlack,
                 const Word* canWhite) {
  static constexpr Cell kFromColours[2][2] = {{Cell::Unknown, Cell::White},
                                              {Cell::Black, Cell::Unknown}};
  bool impossible = false;
  for (Index i = 0; i < line.size(); ++i) {
    const Index p = i + 1;
    const auto black = static_cast<unsigned>((canBlack[p / kWordBits] >> (p % kWordBits)) & 1U);
    const auto white = static_cast<unsigned>((canWhite[p / kWordBits] >> (p % kWordBits)) & 1U);
    const Cell given = line[i];
    impossible |= given == Cell::Unknown && (black | white) == 0;
    out[i] = given != Cell::Unknown ? given : kFromColours[black][white];
  }
  return !impossible;
}

// One pass over a padded line, as described above: from the left, or from the right over the
// reversed line and definition.
// Calls the checkpoint every kPollWork word operations or so, so that a long line solve can be
// abandoned in good time.
struct Poll {
  static constexpr Index kPollWork = Index{1} << 18;
  const Checkpoint* checkpoint;
  Index work = 0;

  void add(Index words) {
    work += words;
    if (work < kPollWork) return;
    work = 0;
    if (checkpoint != nullptr && *checkpoint) (*checkpoint)();
  }
};

struct Pass {
  const Word* mayWhite;  // the padded line, n + 2 cells
  const Word* mayBlack;
  std::span<const std::int32_t> lengths;  // the definition, read backwards when reversed
  bool reversed;
  Index slack;
  Index words;   // the words of one set
  Word* window;  // scratch
  Word* seeds;   // scratch
  Poll* poll;
};

// Steps `pass` through gaps j in [first, last]: gap(j) goes to gaps + (j - first) * words and
// at(j + 1) to ats + (j + 1 - first) * atStride, where ats holds at(first) unless first is 0;
// a stride of 0 keeps only the latest. `lo` is lo_first and ends as the lo of the gap after
// `last`. Returns false when the runs cannot be placed.
bool runPass(const Pass& pass, Index first, Index last, Index& lo, Word* gaps, Word* ats,
             Index atStride) {
  const Index k = pass.lengths.size();
  const Index width = pass.slack + 1;
  const Index words = pass.words;
  Word* const window = pass.window;
  Word* const seeds = pass.seeds;
  for (Index j = first; j <= last; ++j) {
    Word* gap = gaps + (j - first) * words;
    extractBits(pass.mayWhite, lo - 1, width, gap);  // the mask: cell lo_j + e - 1 may be White
    if (j == 0) {
      std::fill(seeds, seeds + words, 0);
      seeds[0] = gap[0] & 1U;  // run -1 stands at d = 0
    } else {
      const Word* at = ats + (j - first) * atStride;
      for (Index i = 0; i < words; ++i) seeds[i] = at[i] & gap[i];
    }
    flood(seeds, gap, words, gap);
    if (j == k) return testBit(gap, pass.slack);

    // at(j + 1)(d): gap(j)(d) and no White cell in [lo_j + d, lo_j + d + a_j).
    const Index length = static_cast<Index>(pass.lengths[pass.reversed ? k - 1 - j : j]);
    const Index span = width + length - 1;
    const Index spanWords = wordsFor(span);
    pass.poll->add(words + spanWords * static_cast<Index>(std::bit_width(length)));
    extractBits(pass.mayBlack, lo, span, window);
    for (Index covered = 1; covered < length;) {
      const Index step = std::min(covered, length - covered);
      andShiftedDown(window, spanWords, step);
      covered += step;
    }
    Word* at = ats + (j + 1 - first) * atStride;
    bool any = false;
    for (Index i = 0; i < words; ++i) {
      at[i] = gap[i] & window[i];
      any = any || at[i] != 0;
    }
    if (!any) return false;
    lo += length + 1;
  }
  return true;
}

// The same for a padded line that fits in one word (n + 2 <= 64): every set is one word.
// `canWhite` and `canBlack` receive the padded cells each colour is possible for; false when
// the runs cannot be placed.
bool solveInOneWord(std::span<const std::int32_t> definition, std::span<const Cell> line,
                    Index slack, Word& canWhite, Word& canBlack) {
  const Index n = line.size();
  const Index k = definition.size();
  const Index width = slack + 1;
  const Word widthMask = lowMask(width);
  const auto reverse = [](Word set, Index count) {
    return bits::reverseLow(set, static_cast<unsigned>(count));
  };
  const auto floodWord = [](Word seeds, Word mask) {
    const Word propagate = mask & ~seeds;
    return seeds | (propagate & (((seeds | mask) + seeds) ^ propagate));
  };

  Word mayWhite = 1 | (Word{1} << (n + 1));
  Word mayBlack = 0;
  for (Index i = 0; i < n; ++i) {
    mayWhite |= Word{line[i] != Cell::Black} << (i + 1);
    mayBlack |= Word{line[i] != Cell::White} << (i + 1);
  }

  // One pass from the left; `gaps` receives gap(j), `ats` at(j + 1) when given.
  Word gapsLeft[kWordBits / 2 + 1];
  Word atsLeft[kWordBits / 2];
  Word gapsRight[kWordBits / 2 + 1];
  const auto pass = [&](Word white, Word black, bool reversed, Word* gaps, Word* ats) {
    Index lo = 1;
    Word at = 1;  // run -1 stands at d = 0
    for (Index j = 0;; ++j) {
      const Word mask = (white >> (lo - 1)) & widthMask;
      gaps[j] = floodWord(at & mask, mask);
      if (j == k) return ((gaps[j] >> slack) & 1U) != 0;
      const Index length = static_cast<Index>(definition[reversed ? k - 1 - j : j]);
      Word window = black >> lo;
      for (Index covered = 1; covered < length;) {
        const Index step = std::min(covered, length - covered);
        window &= window >> step;
        covered += step;
      }
      at = gaps[j] & window;
      if (at == 0) return false;
      if (ats != nullptr) ats[j] = at;
      lo += length + 1;
    }
  };
  if (!pass(mayWhite, mayBlack, false, gapsLeft, atsLeft) ||
      !pass(reverse(mayWhite, n + 2), reverse(mayBlack, n + 2), true, gapsRight, nullptr)) {
    return false;
  }

  canWhite = 0;
  canBlack = 0;
  Index lo = 1;
  for (Index j = 0; j <= k; ++j) {
    const Word fromRight = reverse(gapsRight[k - j], width);
    if (j > 0) {
      const Index length = static_cast<Index>(definition[j - 1]);
      Word cover = atsLeft[j - 1] & fromRight;
      for (Index covered = 1; covered < length;) {
        const Index step = std::min(covered, length - covered);
        cover |= cover << step;
        covered += step;
      }
      canBlack |= cover << (lo - length - 1);
    }
    canWhite |= (gapsLeft[j] & fromRight) << (lo - 1);
    if (j < k) lo += static_cast<Index>(definition[j]) + 1;
  }
  return true;
}

// Exact line logic on a stretch of a line that its runs' bounds do not cut further: the
// definition's entries are all at least 1 and fit the stretch.
void solveStretch(std::span<const std::int32_t> definition, std::span<const Cell> line,
                  std::span<Cell> out, LineScratch& scratch, Poll& poll) {
  const Index n = line.size();
  const Index k = definition.size();
  Index needed = k - 1;
  Index longest = 0;
  for (const std::int32_t entry : definition) {
    needed += static_cast<Index>(entry);
    longest = std::max(longest, static_cast<Index>(entry));
  }
  assert(k > 0 && needed <= n);
  const Index slack = n - needed;

  if (n + 2 <= kWordBits) {
    Word canWhite = 0;
    Word canBlack = 0;
    if (!solveInOneWord(definition, line, slack, canWhite, canBlack)) throw NoSolution();
    for (Index i = 0; i < n; ++i) {
      const Cell given = line[i];
      const bool black = ((canBlack >> (i + 1)) & 1U) != 0;
      const bool white = ((canWhite >> (i + 1)) & 1U) != 0;
      if (given == Cell::Unknown && !black && !white) throw NoSolution();
      out[i] = given != Cell::Unknown ? given
               : black && white       ? Cell::Unknown
                                      : (black ? Cell::Black : Cell::White);
    }
    return;
  }
  const Index width = slack + 1;
  const Index words = wordsFor(width);
  const Index cellWords = wordsFor(n + 2) + 1;  // one spare word for shifted reads and writes
  const Index windowWords = wordsFor(width + longest) + 1;

  // The sets of every gap and run take (k + 1) * slack / 64 words, up to n * n / 256 for a
  // long line of many short runs. Beyond kKeptWords, the gaps go in blocks of about
  // sqrt(k + 1): a first pass from the left keeps at(j) only where a block starts, and each
  // block, the last one first, is computed again from there, while the pass from the right
  // goes along. That is one pass more for the memory of O(sqrt(k) * slack / 64) words.
  constexpr Index kKeptWords = Index{1} << 15;
  const Index gapCount = k + 1;
  Index block = gapCount;
  if (gapCount * words > kKeptWords) {
    block = 1;
    while (block * block < gapCount) ++block;
  }
  const Index blocks = (gapCount + block - 1) / block;

  // Every set is written in full before it is read, but for canWhite and canBlack.
  auto& pool = scratch.words;
  pool.resize(6 * cellWords + 2 * windowWords + (blocks + 3 * block + 2) * words);
  Word* mayWhite = pool.data();
  Word* mayBlack = mayWhite + cellWords;
  Word* mayWhiteReversed = mayBlack + cellWords;
  Word* mayBlackReversed = mayWhiteReversed + cellWords;
  Word* canWhite = mayBlackReversed + cellWords;
  Word* canBlack = canWhite + cellWords;
  Word* window = canBlack + cellWords;
  Word* seeds = window + windowWords;
  Word* starts = seeds + windowWords;               // at(j) where block b starts, in slot b
  Word* leftGaps = starts + blocks * words;         // gap(j) of one block
  Word* leftAts = leftGaps + block * words;         // at(j) of one block and the next
  Word* rightGaps = leftAts + (block + 1) * words;  // gap(k - j) of one block from the right
  Word* rightAt = rightGaps + block * words;        // the latest at from the right

  // The padded line, and the same reversed: the cells' colours, moved up one for the padding.
  {
    cellBits(line, canBlack, canWhite, cellWords);
    Word carryBlack = 0;
    Word carryWhite = 0;
    for (Index w = 0; w < cellWords; ++w) {
      const Word isBlack = (canBlack[w] << 1) | carryBlack;
      const Word isWhite = (canWhite[w] << 1) | carryWhite;
      carryBlack = canBlack[w] >> (kWordBits - 1);
      carryWhite = canWhite[w] >> (kWordBits - 1);
      // Padded cells 1..n are the line's; 0 and n + 1 are White.
      const Index first = w * kWordBits;
      const Word fromOne = first == 0 ? ~Word{1} : ~Word{0};
      const Word toN = first + kWordBits <= n + 1 ? ~Word{0}
                       : first > n                ? Word{0}
                                                  : (Word{1} << (n + 1 - first)) - 1;
      const Word inside = fromOne & toN;
      Word padding = first == 0 ? Word{1} : Word{0};
      if (n + 1 >= first && n + 1 < first + kWordBits) padding |= Word{1} << (n + 1 - first);
      mayWhite[w] = (~isBlack & inside) | padding;
      mayBlack[w] = ~isWhite & inside;
    }
    reverseBits(mayWhite, n + 2, mayWhiteReversed);
    reverseBits(mayBlack, n + 2, mayBlackReversed);
    mayWhiteReversed[cellWords - 1] = 0;
    mayBlackReversed[cellWords - 1] = 0;
    std::fill(canWhite, canWhite + 2 * cellWords, 0);
  }

  const Pass fromLeft{mayWhite, mayBlack, definition, false, slack, words, window, seeds, &poll};
  const Pass fromRight{
      mayWhiteReversed, mayBlackReversed, definition, true, slack, words, window, seeds, &poll};
  if (blocks > 1) {
    Index lo = 1;
    for (Index b = 0; b < blocks; ++b) {
      const Index first = b * block;
      const Index last = std::min(first + block, gapCount) - 1;
      if (!runPass(fromLeft, first, last, lo, leftGaps, leftAts, 0)) throw NoSolution();
      if (b + 1 < blocks) std::copy(leftAts, leftAts + words, starts + (b + 1) * words);
    }
  }

  // Combine, block by block from the last, gap j and the run before it; from the right, gap
  // j is gap k - j, in which d reads slack - d. Only the gaps are kept from the right: the
  // window of each run is the same both ways, so run j can stand at d when at(j + 1) from the
  // left allows it and so does the gap that follows it from the right.
  Index rightLo = 1;
  Index loAfter = static_cast<Index>(needed) + 2;  // lo_k
  for (Index b = blocks; b-- > 0;) {
    const Index first = b * block;
    const Index last = std::min(first + block, gapCount) - 1;
    Index lo = loAfter;
    for (Index j = first; j < std::min(last + 1, k); ++j) {
      lo -= static_cast<Index>(definition[j]) + 1;
    }
    loAfter = lo;
    if (!runPass(fromRight, k - last, k - first, rightLo, rightGaps, rightAt, 0)) {
      throw NoSolution();
    }
    if (b > 0) std::copy(starts + b * words, starts + (b + 1) * words, leftAts);
    Index leftLo = lo;
    if (!runPass(fromLeft, first, last, leftLo, leftGaps, leftAts, words)) throw NoSolution();

    for (Index j = first; j <= last; ++j) {
      poll.add(2 * words);
      Word* const fromRightHere = seeds;
      reverseBits(rightGaps + (last - j) * words, width, fromRightHere);
      if (j > 0) {
        const Index length = static_cast<Index>(definition[j - 1]);
        const Index start = lo - length - 1;
        const Index span = width + length - 1;
        const Index spanWords = wordsFor(span);
        const Word* at = leftAts + (j - first) * words;
        for (Index i = 0; i < spanWords; ++i) {
          window[i] = i < words ? fromRightHere[i] & at[i] : 0;
        }
        for (Index covered = 1; covered < length;) {
          const Index step = std::min(covered, length - covered);
          orShiftedUp(window, spanWords, step);
          covered += step;
        }
        orBitsAt(canBlack, start, window, span);
      }
      const Word* gap = leftGaps + (j - first) * words;
      for (Index i = 0; i < words; ++i) fromRightHere[i] &= gap[i];
      orBitsAt(canWhite, lo - 1, fromRightHere, width);
      if (j < k) lo += static_cast<Index>(definition[j]) + 1;
    }
  }

  if (!decideCells(line, out, canBlack, canWhite)) throw NoSolution();
}

}  // namespace

// The line is first bounded: the leftmost and rightmost placements give every run a range of
// starts [left_j, right_j] that holds in every completion. A cell that no run can reach is
// White; a cell that run j covers at both ends of its range is Black. Where run j's latest end
// comes before run j + 1's earliest start (right_j + a_j < left_{j+1}), the cell between is
// White in every completion and the runs on either side cannot meet: the line falls apart
// into stretches that are solved one by one. A run fixed in place (left_j == right_j) is such
// a stretch of its own. A stretch without decided cells needs nothing more: every start in
// each run's range extends to a completion (the other runs packed to the left and the right of
// it), so the cells the ranges reach can be Black, and each cell between two cores can be White.
// Only a stretch holding decided cells goes to the bit-parallel solve.
//
// Example: definition [2, 1] on UUUUUWUUBU (cells 0-9). Leftmost starts 0, 8 (run 1 is pushed
// onto the Black cell 8); rightmost 3, 8. Run 0 ends by cell 4, before run 1's earliest start
// 8: cells 5-7 are White, and the line falls apart into cells 0-4 with [2], which hold no
// decided cell and no core (right 3 is not before left end 2), and run 1 fixed at 8. Cell 9
// reaches no run. Result: UUUUUWWWBW.
void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch) {
  solveLine(definition, line, out, scratch, Checkpoint{});
}

void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint) {
  if (out.size() != line.size()) {
    throw std::invalid_argument("solveLine: the output line has " + std::to_string(out.size()) +
                                " cells, the line " + std::to_string(line.size()));
  }
  const Index n = line.size();
  const Index k = definition.size();

  // An empty definition allows only the all-White line.
  if (k == 0) {
    if (std::find(line.begin(), line.end(), Cell::Black) != line.end()) throw NoSolution();
    std::fill(out.begin(), out.end(), Cell::White);
    return;
  }

  // The entries plus one separator between neighbours must fit; sums are 64-bit so that
  // entries near 2^31 cannot overflow.
  std::uint64_t needed = k - 1;
  for (const std::int32_t entry : definition) {
    if (entry <= 0) throw NoSolution();
    needed += static_cast<std::uint64_t>(entry);
    if (needed > n) throw NoSolution();
  }

  scratch.starts.resize(2 * k);
  const std::span<Index> left(scratch.starts.data(), k);
  const std::span<Index> right(scratch.starts.data() + k, k);
  const placement::Bounds bounds =
      placement::runBounds(definition, line, scratch.planes, left, right);
  if (bounds == placement::Bounds::NoCompletion) throw NoSolution();
  Poll poll{&checkpoint};
  if (bounds == placement::Bounds::TooCostly) {
    solveStretch(definition, line, out, scratch, poll);
    return;
  }
  const Index planeWords = std::max(wordsFor(n), Index{1});
  const Word* white = scratch.planes.data();
  const Word* black = white + planeWords;
  const auto length = [&](Index run) { return static_cast<Index>(definition[run]); };

  Index whiteFrom = 0;  // the end of the previous stretch: cells from here on reach no run
  for (Index first = 0; first < k;) {
    Index last = first;
    while (last + 1 < k && right[last] + length(last) >= left[last + 1]) ++last;
    const Index begin = left[first];
    const Index end = right[last] + length(last);
    std::fill(out.begin() + whiteFrom, out.begin() + begin, Cell::White);
    const auto cells = line.subspan(begin, end - begin);
    const auto outCells = out.subspan(begin, end - begin);
    if (first == last && left[first] == right[first]) {
      std::fill(outCells.begin(), outCells.end(), Cell::Black);
    } else if (firstMember(white, begin, end) == end && firstMember(black, begin, end) == end) {
      std::fill(outCells.begin(), outCells.end(), Cell::Unknown);
      for (Index run = first; run <= last; ++run) {
        if (right[run] < left[run] + length(run)) {
          std::fill(out.begin() + right[run], out.begin() + left[run] + length(run), Cell::Black);
        }
      }
    } else {
      solveStretch(definition.subspan(first, last - first + 1), cells, outCells, scratch, poll);
    }
    whiteFrom = end;
    first = last + 1;
  }
  std::fill(out.begin() + whiteFrom, out.end(), Cell::White);
}

Line solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line) {
  LineScratch scratch;
  Line out(line.size());
  solveLine(definition, line, out, scratch);
  return out;
}

}  // namespace nonogram
