// The leftmost and rightmost placements of a line's runs.
#include "solver/line/Placement.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "solver/Tuning.h"
#include "solver/bits/Bits.h"
#include "solver/bits/CellLayout.h"
#include "solver/bits/WordSet.h"

namespace nonogram::placement {

// How it works
// ------------
// Push the runs from the left as far as the cells let them: run j goes to the first start s at
// or after its lower bound where no White cell lies under it and the cell after it is not
// Black (found a word at a time over the line's White and Black cells as bit sets). A Black cell
// left uncovered before s (after the previous run's end) must belong to an earlier run, since run j
// could not take it: run j - 1 then has to end on it or later, which is a new lower bound for run j
// - 1, and the placement goes back one run. A Black cell after the last run sends the last run back
// the same way. Every bound is met by every matching completion, so the starts only grow, never
// past the true leftmost ones; when all cells are covered the placement is itself a completion,
// hence the leftmost one.
//
// Example: definition [1, 2] on UUBUBU (cells 0-5).
//   run 0 at 0; run 1 from 2: cells 2-3 are not White and cell 4 is Black, so it moves to 3,
//   cells 3-4, cell 5 not Black: placed. Cell 2 is Black and uncovered, before run 1's start:
//   run 0 must end at 2 or later, so from 2: at 2, cell 3 not Black. Run 1 from 4: cells 4-5.
//   Leftmost starts 2, 4: the only completion, WWBWBB.
//
// The rightmost placement is the leftmost one of the mirrored line and definition, the cells
// read from the right end.
//
// Pushes can cascade: a Black cell that the last run must take may push every run before it,
// and the next one again. The placement gives up after a number of pushes proportional to the
// line's runs and words, and the line solver then solves the line without bounds.

namespace {

using namespace wordset;

// The line's White and Black cells as bit sets of n cells, read from the left or, when
// kMirrored, from the right: cell i of the mirrored line is cell n - 1 - i. The searches are
// over [from, to) of the cells as read; each answers `to` when nothing is found.
template <bool kMirrored>
struct Cells {
  const Word* white;
  const Word* black;
  Index n;

  // The last member of `bits` in cells [from, to) as read.
  Index lastIn(const Word* bits, Index from, Index to) const {
    if constexpr (kMirrored) {
      const Index found = firstMemberNear(bits, n - to, n - from);
      return found == n - from ? to : n - 1 - found;
    }
    return lastMemberNear(bits, from, to);
  }
  Index lastWhite(Index from, Index to) const { return lastIn(white, from, to); }
  Index lastBlack(Index from, Index to) const { return lastIn(black, from, to); }
  bool isBlack(Index i) const { return testBit(black, kMirrored ? n - 1 - i : i); }
  // The first cell from `from` on that is not Black, or n.
  Index firstNotBlack(Index from) const {
    if constexpr (kMirrored) {
      const Index found = lastNonMember(black, 0, n - from);
      return found == n - from ? n : n - 1 - found;
    }
    return firstNonMember(black, from, n);
  }
};

// The leftmost placement on `cells`; with kMirrored, the runs are read from the end.
template <bool kMirrored>
Bounds placeLeftmost(std::span<const std::int32_t> lengths, const Cells<kMirrored>& cells,
                     std::span<Index> starts, Index pushesLeft) {
  const Index k = lengths.size();
  const Index n = cells.n;
  const auto length = [&](Index run) {
    return static_cast<Index>(kMirrored ? lengths[k - 1 - run] : lengths[run]);
  };
  // The previous start of each run, a lower bound for its next.
  std::fill(starts.begin(), starts.end(), Index{0});

  Index run = 0;
  Index from = 0;      // the lower bound of run's start
  Index gapStart = 0;  // the first cell after the previous run and the cell that follows it
  for (;;) {
    if (run == k) {
      const Index end = k == 0 ? 0 : starts[k - 1] + length(k - 1);
      const Index uncovered = end >= n ? n : cells.lastIn(cells.black, end, n);
      if (uncovered == n) return Bounds::Found;
      if (k == 0) return Bounds::NoCompletion;
      run = k - 1;
      from = uncovered + 1 - length(run);
      gapStart = run == 0 ? 0 : starts[run - 1] + length(run - 1) + 1;
      continue;
    }
    const Index runLength = length(run);
    Index start = std::max(from, starts[run]);
    for (;;) {
      if (start > n || runLength > n - start) return Bounds::NoCompletion;
      const Index end = start + runLength;
      const Index whiteUnder = cells.lastWhite(start, end);
      if (whiteUnder != end) {
        start = whiteUnder + 1;
      } else if (end < n && cells.isBlack(end)) {
        // The run would touch the Black cells after it: it must take them all.
        start = cells.firstNotBlack(end) - runLength;
      } else {
        break;
      }
    }
    // The Black cells between the previous run and this one belong to earlier runs, the last
    // of them to the previous run.
    const Index uncovered = gapStart >= start ? start : cells.lastBlack(gapStart, start);
    if (uncovered != start) {
      if (run == 0) return Bounds::NoCompletion;
      if (pushesLeft-- == 0) return Bounds::TooCostly;
      starts[run] = start;  // a lower bound for its next place
      --run;
      from = uncovered + 1 - length(run);
      gapStart = run == 0 ? 0 : starts[run - 1] + length(run - 1) + 1;
      continue;
    }
    starts[run] = start;
    from = start + runLength + 1;
    gapStart = from;
    ++run;
  }
}

// Cells read 8 at a time as the bytes of a word, the first cell in the lowest byte; `count`
// cells (at most 8), the bytes above them 0.
Word eightCells(const Cell* cells, Index count = 8) {
  Word word = 0;
  std::memcpy(&word, cells, count);
  if constexpr (std::endian::native == std::endian::big) word = bits::byteSwap(word);
  return word;
}

// Bit t tells whether byte i + t of `bytes` equals `value`, for the last count - i (1 to 15) of
// the `count` bytes from `bytes`, read as the 16 bytes that end with them: the 16 must lie in the
// line.
unsigned equalLastBytes(const std::uint8_t* bytes, Index i, Index count, std::uint8_t value) {
  const auto drop = static_cast<unsigned>(16 - (count - i));
  return bits::equalBytes16(bytes + count - 16, value) >> drop;
}

// Bit i tells whether cell base + i of `line` is Black, for the `count` (at most 64) decided
// cells from `base`: 16 at a time by one byte comparison, and the last ones from the 16 that end
// with them when the line has 16 cells up to there, else 8 at a time, the low bit of each byte
// (Black is 1, White 2) gathered by one multiplication.
Word blackBits(const Cell* line, Index base, Index count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line + base);
  Word black = 0;
  if (count == kWordBits) {
    // A whole word: four sixteens, unrolled.
    for (Index i = 0; i < kWordBits; i += 16) {
      black |= Word{bits::equalBytes16(bytes + i, static_cast<std::uint8_t>(Cell::Black))} << i;
    }
    return black;
  }
  Index i = 0;
  for (; i + 16 <= count; i += 16) {
    black |= Word{bits::equalBytes16(bytes + i, static_cast<std::uint8_t>(Cell::Black))} << i;
  }
  if (i == count) return black;
  if (base + count >= 16) {
    return black | Word{equalLastBytes(bytes, i, count, static_cast<std::uint8_t>(Cell::Black))}
                       << i;
  }
  for (; i + 8 <= count; i += 8) {
    black |= Word{bits::lowBitOfEachByte(eightCells(line + base + i))} << i;
  }
  if (i < count) {
    black |= Word{bits::lowBitOfEachByte(eightCells(line + base + i, count - i))} << i;
  }
  return black;
}

// The bits of a word from `pos` up, and below `pos`.
Word bitsFrom(Index pos) { return pos >= kWordBits ? Word{0} : ~Word{0} << pos; }
Word bitsBelow(Index pos) { return pos >= kWordBits ? ~Word{0} : (Word{1} << pos) - 1; }

// The first Unknown cell of `line`, or its size when there is none: 16 cells at a time.
Index firstUnknown(std::span<const Cell> line) {
  const Index n = line.size();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  Index i = 0;
  for (; i + 16 <= n; i += 16) {
    const unsigned unknown = bits::equalBytes16(bytes + i, 0);
    if (unknown != 0) return i + static_cast<Index>(std::countr_zero(unknown));
  }
  for (; i < n; ++i) {
    if (line[i] == Cell::Unknown) return i;
  }
  return n;
}

// The last Unknown cell of `line`, or its size when there is none: 16 cells at a time.
Index lastUnknown(std::span<const Cell> line) {
  const Index n = line.size();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  Index i = n;
  for (; i >= 16; i -= 16) {
    const unsigned unknown = bits::equalBytes16(bytes + i - 16, 0);
    if (unknown != 0) return i - 16 + 31 - static_cast<Index>(std::countl_zero(unknown));
  }
  while (i-- > 0) {
    if (line[i] == Cell::Unknown) return i;
  }
  return n;
}

// Whether the `count` cells of `line` from `begin` hold a White cell: 16 cells at a time, and
// the last ones from the 16 that end with them when the line has 16 cells up to there.
bool holdsWhite(std::span<const Cell> line, Index begin, Index count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data() + begin);
  constexpr auto kWhite = static_cast<std::uint8_t>(Cell::White);
  Index i = 0;
  for (; i + 16 <= count; i += 16) {
    if (bits::equalBytes16(bytes + i, kWhite) != 0) return true;
  }
  if (i == count) return false;
  if (begin + count >= 16) return equalLastBytes(bytes, i, count, kWhite) != 0;
  for (; i < count; ++i) {
    if (bytes[i] == kWhite) return true;
  }
  return false;
}

}  // namespace

// Cutting the decided ends
// ------------------------
// Up to the first Unknown cell, a line's cells are given; up to its last White cell before
// that one, so is every run they hold, and every completion starts with those runs: they must
// be the definition's first ones, and the rest of the line must hold the rest of the runs. A
// Black run that reaches the first Unknown cell may go on beyond it and stays in the middle.
// The same holds from the right end.
//
// Example: definition [2, 1, 3] on WBBWBUUUWBBB (cells 0-11). From the left, the first Unknown
// cell is 5; BB at 1-2 is closed by the White cell 3: it is the first entry. The B at 4 touches
// cell 5 and stays. From the right, the last Unknown cell is 7; BBB at 9-11 is closed by the
// White cell 8: it is the last entry. Middle: cells 4-7 (BUUU) with [1].
std::optional<OpenPart> cutDecidedEnds(std::span<const std::int32_t> lengths,
                                       std::span<const Cell> line) {
  const Index n = line.size();
  const Index k = lengths.size();
  const Index unknownFrom = firstUnknown(line);
  OpenPart middle{0, n, 0, k};
  // From the left, 64 cells at a time: a run starts at a Black cell and ends at a White one.
  bool inRun = false;
  Index runStart = 0;
  for (Index base = 0; base < unknownFrom; base += kWordBits) {
    const Index count = std::min(kWordBits, unknownFrom - base);
    const Word black = blackBits(line.data(), base, count);
    const Word white = ~black & bitsBelow(count);
    for (Index pos = 0;;) {
      const Word next = (inRun ? white : black) & bitsFrom(pos);
      if (next == 0) break;
      pos = static_cast<Index>(std::countr_zero(next));
      if (!inRun) {
        runStart = base + pos;
      } else {
        if (middle.firstRun == k ||
            static_cast<Index>(lengths[middle.firstRun]) != base + pos - runStart) {
          return std::nullopt;
        }
        ++middle.firstRun;
      }
      inRun = !inRun;
    }
  }
  if (unknownFrom == n) {
    // No Unknown cell: a run at the end is closed by it, and no cell is left.
    if (inRun) {
      if (middle.firstRun == k || static_cast<Index>(lengths[middle.firstRun]) != n - runStart) {
        return std::nullopt;
      }
      ++middle.firstRun;
    }
    middle.begin = n;
    return middle;
  }
  middle.begin = inRun ? runStart : unknownFrom;  // a run that reaches an Unknown cell may go on
  // From the right the same, down to the last Unknown cell.
  const Index unknownTo = lastUnknown(line) + 1;
  inRun = false;
  Index runEnd = n;
  for (Index top = n; top > unknownTo;) {
    const Index base = std::max(unknownTo, top > kWordBits ? top - kWordBits : Index{0});
    const Index count = top - base;
    const Word black = blackBits(line.data(), base, count);
    const Word white = ~black & bitsBelow(count);
    for (Index pos = count;;) {
      const Word next = (inRun ? white : black) & bitsBelow(pos);
      if (next == 0) break;
      pos = kWordBits - 1 - static_cast<Index>(std::countl_zero(next));
      if (!inRun) {
        runEnd = base + pos + 1;
      } else {
        if (middle.lastRun == middle.firstRun ||
            static_cast<Index>(lengths[middle.lastRun - 1]) != runEnd - (base + pos + 1)) {
          return std::nullopt;
        }
        --middle.lastRun;
      }
      inRun = !inRun;
    }
    top = base;
  }
  middle.end = inRun ? runEnd : unknownTo;
  return middle;
}

// Runs fixed at the middle's ends
// -------------------------------
// The cell before the middle is White or the line's start, and every run before the middle's
// first one lies before it: a Black cell at the middle's start is the start of that run. It
// covers its length, none of which may be White, and the cell after it is White; the middle
// then starts after that cell. The same holds at the end. What is left may start with given
// cells again, so it is cut again, until neither end starts with a Black cell.
//
// Example: definition [2, 1, 3] on WBBWBUUUUU (cells 0-9). The cut leaves cells 4-9 (BUUUUU)
// with [1, 3]. Cell 4 is Black: run 1 covers it alone and cell 5 is White. Left: cells 6-9
// (UUUU) with [3], without decided cells.
bool placeEndRuns(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                  std::span<Cell> out, OpenPart& middle) {
  for (;;) {
    bool placed = false;
    if (middle.firstRun < middle.lastRun && middle.begin < middle.end &&
        line[middle.begin] == Cell::Black) {
      const auto length = static_cast<Index>(lengths[middle.firstRun]);
      const Index end = middle.begin + length;
      if (length > middle.end - middle.begin) return false;
      if (holdsWhite(line, middle.begin, length)) return false;
      std::fill(out.begin() + middle.begin, out.begin() + end, Cell::Black);
      if (end < middle.end) {
        if (line[end] == Cell::Black) return false;
        out[end] = Cell::White;
      }
      middle.begin = std::min(end + 1, middle.end);
      ++middle.firstRun;
      placed = true;
    }
    if (middle.firstRun < middle.lastRun && middle.begin < middle.end &&
        line[middle.end - 1] == Cell::Black) {
      const auto length = static_cast<Index>(lengths[middle.lastRun - 1]);
      if (length > middle.end - middle.begin) return false;
      const Index start = middle.end - length;
      if (holdsWhite(line, start, length)) return false;
      std::fill(out.begin() + start, out.begin() + middle.end, Cell::Black);
      if (start > middle.begin) {
        if (line[start - 1] == Cell::Black) return false;
        out[start - 1] = Cell::White;
      }
      middle.end = std::max(start, middle.begin + 1) - 1;
      --middle.lastRun;
      placed = true;
    }
    if (!placed) return true;
    const Index begin = middle.begin;
    const Index end = std::max(middle.end, begin);
    const auto again =
        cutDecidedEnds(lengths.subspan(middle.firstRun, middle.lastRun - middle.firstRun),
                       line.subspan(begin, end - begin));
    if (!again) return false;
    if (out.data() != line.data()) {
      std::copy(line.begin() + begin, line.begin() + begin + again->begin, out.begin() + begin);
      std::copy(line.begin() + begin + again->end, line.begin() + end,
                out.begin() + begin + again->end);
    }
    middle = {begin + again->begin, begin + again->end, middle.firstRun + again->firstRun,
              middle.firstRun + again->lastRun};
  }
}

namespace {

using wordset::kWordBits;
using wordset::Word;

// The first cell in [from, to) that is in neither `black` nor `white` (an Unknown cell), or `to`
// when there is none.
Index firstOfNeither(const Word* black, const Word* white, Index from, Index to) {
  if (from >= to) return to;
  Index w = from / kWordBits;
  const Index lastWord = (to - 1) / kWordBits;
  Word word = ~(black[w] | white[w]) & (~Word{0} << (from % kWordBits));
  for (;;) {
    if (word != 0) return std::min(to, w * kWordBits + static_cast<Index>(std::countr_zero(word)));
    if (w == lastWord) return to;
    ++w;
    word = ~(black[w] | white[w]);
  }
}

// The last cell in [from, to) that is in neither `black` nor `white`, or `to` when there is none.
Index lastOfNeither(const Word* black, const Word* white, Index from, Index to) {
  if (from >= to) return to;
  Index w = (to - 1) / kWordBits;
  const Index firstWord = from / kWordBits;
  Word word = ~(black[w] | white[w]) & wordset::lowMask(to);
  for (;;) {
    if (word != 0) {
      const Index last = w * kWordBits + kWordBits - 1 - static_cast<Index>(std::countl_zero(word));
      return last >= from ? last : to;
    }
    if (w == firstWord) return to;
    --w;
    word = ~(black[w] | white[w]);
  }
}

}  // namespace

bool cutDecidedEndsInPlanes(std::span<const std::int32_t> lengths, const std::uint64_t* black,
                            const std::uint64_t* white, OpenPart& part) {
  const auto unknown = [&](Index i) {
    return (((black[i / kWordBits] | white[i / kWordBits]) >> (i % kWordBits)) & 1U) == 0;
  };
  // Most often both ends are Unknown still: nothing to cut.
  if (part.begin < part.end && unknown(part.begin) && unknown(part.end - 1)) return true;
  const Index unknownFrom = firstOfNeither(black, white, part.begin, part.end);
  // From the left: the runs closed before the first Unknown cell (or by the part's end, when it
  // has none), each ended by a White cell.
  Index firstRun = part.firstRun;
  Index begin = unknownFrom;
  for (Index from = part.begin;;) {
    const Index start = wordset::firstMember(black, from, unknownFrom);
    if (start == unknownFrom) break;
    const Index end = wordset::firstNonMember(black, start, unknownFrom);
    if (end == unknownFrom && unknownFrom < part.end) {
      begin = start;  // a run that reaches an Unknown cell may go on
      break;
    }
    if (firstRun == part.lastRun || static_cast<Index>(lengths[firstRun]) != end - start) {
      return false;
    }
    ++firstRun;
    from = end;
  }
  if (unknownFrom == part.end) {
    // No Unknown cell: every run must have been found.
    if (firstRun != part.lastRun) return false;
    part = {part.end, part.end, firstRun, firstRun};
    return true;
  }
  // From the right the same, down to the last Unknown cell.
  const Index unknownTo = lastOfNeither(black, white, unknownFrom, part.end) + 1;
  Index lastRun = part.lastRun;
  Index end = unknownTo;
  for (Index to = part.end;;) {
    const Index last = wordset::lastMember(black, unknownTo, to);
    if (last == to) break;
    const Index before = wordset::lastNonMember(black, unknownTo, last);
    if (before == last) {
      end = last + 1;  // a run that reaches an Unknown cell may go on
      break;
    }
    if (lastRun == firstRun || static_cast<Index>(lengths[lastRun - 1]) != last - before) {
      return false;
    }
    --lastRun;
    to = before;
  }
  part = {begin, end, firstRun, lastRun};
  return true;
}

bool hasDecidedCell(std::span<const Cell> line) {
  const Index n = line.size();
  const Cell* const cells = line.data();
  Index i = 0;
  // A decided cell is a byte that is not 0, wherever it lies in a word: 32 cells a test.
  for (; i + 32 <= n; i += 32) {
    Word words[4];
    std::memcpy(words, cells + i, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) return true;
  }
  for (; i + 8 <= n; i += 8) {
    if (eightCells(cells + i) != 0) return true;
  }
  for (; i < n; ++i) {
    if (line[i] != Cell::Unknown) return true;
  }
  return false;
}

// Overlap of the packed placements
// --------------------------------
// Without decided cells, the leftmost placement packs the runs from the left end, run j from
// p_j = sum over t < j of (a_t + 1), and the rightmost one packs them from the right, slack
// cells later. Every start in between extends to a completion (the runs before packed to the
// left, those after to the right), so run j covers exactly [p_j + slack, p_j + a_j) in every
// completion, and with slack at least 1 the ranges of neighbours meet, so that every other
// cell can be Black and also White. With no slack there is one completion.
//
// Example: [3, 1] on 7 cells: slack 2, p = 0, 4. Run 0 covers cell 2 either way; run 1 is
// shorter than the slack. Result: UUBUUUU.
void decideUndecided(std::span<const std::int32_t> lengths, Index slack, std::span<Cell> out) {
  std::fill(out.begin(), out.end(), Cell::Unknown);
  // Most lines have no run longer than their slack: one pass for the longest, vectorised.
  std::int32_t longest = 0;
  for (const std::int32_t entry : lengths) longest = std::max(longest, entry);
  forEachOverlap(lengths, out.size(), slack, static_cast<Index>(longest),
                 [&](Index from, Index to, Cell cell) {
                   std::fill(out.begin() + from, out.begin() + to, cell);
                 });
}

Bounds runBounds(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                 std::vector<std::uint64_t>& planes, std::span<Index> left, std::span<Index> right,
                 Index pushes) {
  const Index n = line.size();
  const Index k = lengths.size();
  assert(left.size() == k && right.size() == k);
  const Index words = std::max(wordsFor(n), Index{1});
  planes.resize(2 * words + 1);  // and one spare word for reads across a word boundary
  Word* white = planes.data();
  Word* black = white + words;
  layout::plainCells(line, black, white, words);
  if (n == 0) return k == 0 ? Bounds::Found : Bounds::NoCompletion;
  // Pushing runs back can cascade through many runs many times.
  const Index budget = pushes == kBudgetPushes ? tuning::pushBudget(k, n) : pushes;
  const Bounds fromLeft = placeLeftmost(lengths, Cells<false>{white, black, n}, left, budget);
  if (fromLeft != Bounds::Found) return fromLeft;
  const Bounds fromRight = placeLeftmost(lengths, Cells<true>{white, black, n}, right, budget);
  if (fromRight != Bounds::Found) return fromRight;
  // Mirrored run j is run k - 1 - j; a mirrored start s puts the run's end at n - 1 - s.
  std::reverse(right.begin(), right.end());
  for (Index j = 0; j < k; ++j) right[j] = n - right[j] - static_cast<Index>(lengths[j]);
  return Bounds::Found;
}

}  // namespace nonogram::placement
