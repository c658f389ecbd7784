// The few-word solve: exact line logic on a stretch whose runs' places fit in one to four words,
// every set over places whole, without windows or a mirrored line.
#include "solver/line/FewWords.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <iterator>

#include "solver/bits/WordSet.h"

namespace nonogram {

namespace {

using namespace wordset;
using namespace places;

// fits(d) for d in [0, slack]: no White cell (no member of `mayBlack`) under a run of `length`
// cells from bit base + d. Bits above slack are as they fall.
inline Word fitsInOneWord(const Word* mayBlack, Index base, Index length, Index slack) {
  if (slack + length > kWordBits) {
    Word fits = 0;
    runFits<1>(mayBlack, base, length, 1, &fits, nullptr);
    return fits;
  }
  // The places and the cells they cover lie in one word.
  return allOfNext(wordAt(mayBlack, base), length);
}

// decideCells over sets whose cells are word-aligned as alignedCells leaves them, for a line
// that has a completion: every cell can then take one colour at least, and an Unknown cell that
// cannot be one colour is the other.
void decideAlignedCells(std::span<const Cell> line, std::span<Cell> out, const Word* mayWhite,
                        const Word* mayBlack, const Word* canBlack, const Word* canWhite) {
  const Index n = line.size();
  if (out.data() != line.data()) std::copy(line.begin(), line.end(), out.begin());
  for (Index w = 1; (w - 1) * kWordBits < n; ++w) {
    const Word unknown = mayWhite[w] & mayBlack[w];
    if (unknown == 0) continue;
    assert((unknown & ~canBlack[w] & ~canWhite[w]) == 0);
    const Word black = unknown & ~canWhite[w];
    const Word white = unknown & ~canBlack[w];
    const Index first = (w - 1) * kWordBits;
    for (Word decided = black | white; decided != 0; decided &= decided - 1) {
      const auto bit = static_cast<Index>(std::countr_zero(decided));
      out[first + bit] = ((black >> bit) & 1U) != 0 ? Cell::Black : Cell::White;
    }
  }
}

// The sets of one stretch whose slack is under 64 * kWords, kWords words each: a run's places
// that fit, and the downward flood of the pass from the right (`out` may be `seeds`). Over
// several words the carries between them are written out: the highest word is flooded first,
// then what reaches its bit 0 goes on into the word below from bit 63, when the mask has it,
// and so on down.
template <Index kWords>
inline void fitsInWords(const Word* mayBlack, Index base, Index length, Index slack, Word* fits) {
  if constexpr (kWords == 1) {
    fits[0] = fitsInOneWord(mayBlack, base, length, slack);
  } else {
    runFits<kWords>(mayBlack, base, length, kWords, fits, nullptr, slack + 1);
  }
}

template <Index kWords>
inline void floodDownInWords(const Word* seeds, const Word* mask, Index slack, Word* out) {
  out[kWords - 1] =
      floodDown(seeds[kWords - 1], mask[kWords - 1], slack - (kWords - 1) * kWordBits);
  for (Index w = kWords - 1; w-- > 0;) {
    const Word carry = (out[w + 1] << (kWordBits - 1)) & mask[w];
    out[w] = floodDown(seeds[w] | carry, mask[w], kWordBits);
  }
}

// The word sets of solveCellsInWords for a line of `n` cells and `k` runs, in the scratch's words:
// the line's cells as alignedCells leaves them, what each cell can be, and the passes' sets.
struct AlignedSets {
  Word* mayWhite;
  Word* mayBlack;
  Word* canWhite;
  Word* canBlack;
  Word* leftGaps;  // gap(j) from the left, kWords words each
  Word* leftRuns;  // run(j) from the left

  // Takes them from the scratch, the cells' and the cans' words cleared. Spare words follow
  // each for shifted reads and writes (runFits reads up to 2 * kWords words from a run's first
  // place, coverPlaces writes as many).
  template <Index kWords>
  static AlignedSets take(Index n, Index k, LineScratch& scratch) {
    const Index cellWords = wordsFor(n) + 4 * kWords;
    auto& pool = scratch.words;
    const Index poolWords = 4 * cellWords + kWords * (2 * k + 1);
    // Grown, never shrunk: a shrinking resize would make the next larger line clear its words
    // twice.
    if (pool.size() < poolWords) pool.resize(poolWords);
    AlignedSets sets{};
    sets.mayWhite = pool.data();
    sets.mayBlack = sets.mayWhite + cellWords;
    sets.canWhite = sets.mayBlack + cellWords;
    sets.canBlack = sets.canWhite + cellWords;
    sets.leftGaps = sets.canBlack + cellWords;
    sets.leftRuns = sets.leftGaps + kWords * (k + 1);
    std::fill(sets.mayWhite, sets.leftGaps, 0);
    return sets;
  }
};

// Exact line logic on a stretch whose slack is under 64 * kWords but not under
// 64 * (kWords - 1) (one to four words), so that every set over d is kWords words. The pass from
// the left is runPass's, flooding upwards by addition with a carry. The pass from the right goes
// over the same words in the same order of d, without the mirrored line, and keeps only what
// both sides allow: the places of run j are run(j) from the left that gap j + 1 allows from both
// sides, and the cells of gap j that can be White are those places flooded downwards through
// gap(j) from the left (floodDownInWords). That is exact: within a stretch of cells that may be
// White, gap(j) from the left runs from its lowest seed to the stretch's end and holds every
// place of run j there, so the flood stops where the gap from the left starts; and a place of
// run j that the right side allows, reached through White cells from a gap that the left side
// allows, is a place that the left side allows too, so that no completion is lost by taking only
// the places both sides allow. A run's fits and a gap's mask are then needed by the pass from the
// left alone.
//
// placeInWords takes the line's cells from `sets` and leaves there what each cell can be. The cells
// lie `shift` bits above where alignedCells puts them (below 64), and so does what each can be.
// NoCompletion when the runs cannot be placed.
template <Index kWords>
LineStatus placeInWords(std::span<const std::int32_t> definition, Index slack,
                        const AlignedSets& sets, Index shift = 0) {
  static_assert(kWords >= 1 && kWords <= 4);
  const Index k = definition.size();
  assert(slack < kWords * kWordBits && slack >= (kWords - 1) * kWordBits);
  // Padded cell p at bit p + kPad (alignedCells).
  constexpr Index kPad = kWordBits - 1;
  const Word* const mayWhite = sets.mayWhite;
  const Word* const mayBlack = sets.mayBlack;
  Word* const canWhite = sets.canWhite;
  Word* const canBlack = sets.canBlack;
  Word* const leftGaps = sets.leftGaps;
  Word* const leftRuns = sets.leftRuns;

  Index lo = 1 + shift;         // padded cell lo_j is at bit lo + kPad
  Word previous[kWords] = {1};  // run -1 stands at d = 0
  for (Index j = 0;; ++j) {
    Word* const gap = leftGaps + kWords * j;
    Word mask[kWords];
    Word seeds[kWords];
    for (Index w = 0; w < kWords; ++w) {
      mask[w] = wordAt(mayWhite, lo - 1 + kPad + w * kWordBits);
      seeds[w] = previous[w] & mask[w];
    }
    flood(seeds, mask, kWords, gap);
    if (j == k) {
      if (!testBit(gap, slack)) return LineStatus::NoCompletion;
      break;
    }
    const auto length = static_cast<Index>(definition[j]);
    Word fit[kWords];
    fitsInWords<kWords>(mayBlack, lo + kPad, length, slack, fit);
    // A run without places leaves every later gap without seeds: gap k tells.
    for (Index w = 0; w < kWords; ++w) {
      previous[w] = gap[w] & fit[w];
      leftRuns[kWords * j + w] = previous[w];
    }
    lo += length + 1;
  }

  // From the right, lo_k down, each gap flooded downwards through its set from the left from
  // the places of the run after it, so that the flood is at once the cells of the gap that can
  // be White: the padding after the line is gap k's last cell, at e = slack.
  Word white[kWords] = {};
  white[slack / kWordBits] = Word{1} << (slack % kWordBits);
  floodDownInWords<kWords>(white, leftGaps + kWords * k, slack, white);
  orBitsAt(canWhite, lo - 1 + kPad, white, kWords * kWordBits);
  for (Index j = k; j-- > 0;) {
    const auto length = static_cast<Index>(definition[j]);
    lo -= length + 1;
    Word places[kWords];
    for (Index w = 0; w < kWords; ++w) places[w] = leftRuns[kWords * j + w] & white[w];
    coverPlaces<kWords>(places, lo + kPad, length, canBlack);
    floodDownInWords<kWords>(places, leftGaps + kWords * j, slack, white);
    orBitsAt(canWhite, lo - 1 + kPad, white, kWords * kWordBits);
  }
  return LineStatus::Solved;
}

}  // namespace

// The same on a line of cells: read into the sets, and written back decided.
template <Index kWords>
LineStatus solveCellsInWords(std::span<const std::int32_t> definition, std::span<const Cell> line,
                             const CellPlanes& planes, std::span<Cell> out, Index slack,
                             LineScratch& scratch, Poll& poll) {
  const AlignedSets sets = AlignedSets::take<kWords>(line.size(), definition.size(), scratch);
  layout::alignedCells(line, planes, sets.mayWhite, sets.mayBlack);
  poll.add(8 * kWords * (definition.size() + 1));
  if (placeInWords<kWords>(definition, slack, sets) == LineStatus::NoCompletion) {
    return LineStatus::NoCompletion;
  }
  // Gap k reached the line's end from the left: the line has a completion.
  decideAlignedCells(line, out, sets.mayWhite, sets.mayBlack, sets.canBlack, sets.canWhite);
  return LineStatus::Solved;
}

// solveCellsInWords on a stretch of a line held as bit sets, adding the cells it decides to
// `decidedBlack` and `decidedWhite` at the planes' bits. The sets keep the stretch where its
// words have it, `shift` bits up from where alignedCells puts a line: its words are copied,
// not shifted, and so are the decided cells.
template <Index kWords>
LineStatus solvePlanesInWords(std::span<const std::int32_t> runs, Index slack,
                              const CellPlanes& planes, Index n, Word* decidedBlack,
                              Word* decidedWhite, LineScratch& scratch) {
  const Index shift = planes.first % kWordBits;
  const Word* const black = planes.black + planes.first / kWordBits;
  const Word* const white = planes.white + planes.first / kWordBits;
  const Index end = shift + n;  // the padding after the stretch, from its first word's bit 0
  const AlignedSets sets = AlignedSets::take<kWords>(end, runs.size(), scratch);
  // The cells before the stretch, the padding among them, may be White only (only the padding
  // is read), those after it none but the padding.
  sets.mayWhite[0] = ~Word{0};
  for (Index w = 0; w <= end / kWordBits; ++w) {
    const Word from = w == 0 ? ~Word{0} << shift : ~Word{0};
    const Word inside =
        from & (w < end / kWordBits ? ~Word{0} : (Word{1} << (end % kWordBits)) - 1);
    sets.mayBlack[1 + w] = ~white[w] & inside;
    sets.mayWhite[1 + w] = (~black[w] & inside) | ~from;
  }
  sets.mayWhite[1 + end / kWordBits] |= Word{1} << (end % kWordBits);
  if (placeInWords<kWords>(runs, slack, sets, shift) == LineStatus::NoCompletion) {
    return LineStatus::NoCompletion;
  }
  // The Unknown cells that can be only one colour.
  for (Index w = 0; w <= end / kWordBits; ++w) {
    const Word unknown = sets.mayWhite[1 + w] & sets.mayBlack[1 + w];
    decidedBlack[planes.first / kWordBits + w] |= unknown & ~sets.canWhite[1 + w];
    decidedWhite[planes.first / kWordBits + w] |= unknown & ~sets.canBlack[1 + w];
  }
  return LineStatus::Solved;
}

// The four widths the few-word solves come in (tuning::kFewWords), for the tables of FewWords.h.
template LineStatus solveCellsInWords<1>(std::span<const std::int32_t>, std::span<const Cell>,
                                         const CellPlanes&, std::span<Cell>, Index, LineScratch&,
                                         Poll&);
template LineStatus solveCellsInWords<2>(std::span<const std::int32_t>, std::span<const Cell>,
                                         const CellPlanes&, std::span<Cell>, Index, LineScratch&,
                                         Poll&);
template LineStatus solveCellsInWords<3>(std::span<const std::int32_t>, std::span<const Cell>,
                                         const CellPlanes&, std::span<Cell>, Index, LineScratch&,
                                         Poll&);
template LineStatus solveCellsInWords<4>(std::span<const std::int32_t>, std::span<const Cell>,
                                         const CellPlanes&, std::span<Cell>, Index, LineScratch&,
                                         Poll&);
template LineStatus solvePlanesInWords<1>(std::span<const std::int32_t>, Index, const CellPlanes&,
                                          Index, Word*, Word*, LineScratch&);
template LineStatus solvePlanesInWords<2>(std::span<const std::int32_t>, Index, const CellPlanes&,
                                          Index, Word*, Word*, LineScratch&);
template LineStatus solvePlanesInWords<3>(std::span<const std::int32_t>, Index, const CellPlanes&,
                                          Index, Word*, Word*, LineScratch&);
template LineStatus solvePlanesInWords<4>(std::span<const std::int32_t>, Index, const CellPlanes&,
                                          Index, Word*, Word*, LineScratch&);

}  // namespace nonogram
