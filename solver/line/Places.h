// The sets over the places a run can take, shared by the windowed and the few-word solves: which
// places fit a run, which cells they cover, and the checkpoint's polling of long solves.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/bits/CellLayout.h"
#include "solver/bits/WordSet.h"

namespace nonogram {

using layout::CellPlanes;

// Calls the checkpoint every kPollWork word operations or so, so that a long line solve can
// be abandoned in good time.
struct Poll {
  const Checkpoint* checkpoint;
  Index work = 0;

  void add(Index words) {
    work += words;
    if (work < tuning::kPollWork) return;
    work = 0;
    if (checkpoint != nullptr && *checkpoint) (*checkpoint)();
  }
};

namespace places {

using namespace wordset;

// Calls step(s) for the shifts that grow runs of 1 bit into runs of `length` bits: 1, 2, 4, ...
// while they double them, then the rest in steps of at most 63, so that every step is under
// 64 (one step for a length under 128). Written so that the compiler can unroll it into shifts
// of constant width.
template <class Step>
inline void doublingSteps(Index length, const Step& step) {
  Index covered = 1;
  for (Index s = 1; s < kWordBits && 2 * s <= length; s *= 2) {
    step(s);
    covered = 2 * s;
  }
  if (length - covered < kWordBits) {
    if (length > covered) step(length - covered);
    return;
  }
  while (length > covered) {
    const Index s = std::min(length - covered, kWordBits - 1);
    step(s);
    covered += s;
  }
}

// fits(d) for d in [0, 64 * words): no White cell (no member of `mayBlack`) under a run of
// `length` cells from bit base + d; with kWords, only d below `needed` is sure to be right.
// `scratch` takes 2 * words + 2 words; `fits` may be `scratch`.
template <Index kWords>
inline void runFits(const Word* mayBlack, Index base, Index length, Index words, Word* fits,
                    Word* scratch, Index needed = kWords * kWordBits) {
  if (length >= words * kWordBits) {
    // Every place covers the cells [base + 64 * words - 1, base + length): the places that
    // fit lie after the last White cell before base + length and end before the first White
    // cell after it.
    const Index lastWhite = lastNonMember(mayBlack, base, base + length);
    const Index from = lastWhite == base + length ? 0 : lastWhite + 1 - base;
    const Index nextWhite =
        firstNonMember(mayBlack, base + length, base + length + words * kWordBits);
    setRange(fits, words, from, nextWhite - base - length + 1);
    return;
  }
  if constexpr (kWords > 1) {
    if (needed + length - 1 <= kWords * kWordBits) {
      // The places that matter and the cells they cover in kWords words.
      Word bits[kWords];
      for (Index w = 0; w < kWords; ++w) bits[w] = wordAt(mayBlack, base + w * kWordBits);
      doublingSteps(length, [&](Index step) {
        for (Index w = 0; w + 1 < kWords; ++w) {
          bits[w] &= (bits[w] >> step) | (bits[w + 1] << (kWordBits - step));
        }
        bits[kWords - 1] &= bits[kWords - 1] >> step;
      });
      std::copy(bits, bits + kWords, fits);
      return;
    }
    if (length <= kWordBits + 1) {
      // The places and the cells up to 64 past them, in one word more; a step is under 64.
      Word bits[kWords + 1];
      for (Index w = 0; w <= kWords; ++w) bits[w] = wordAt(mayBlack, base + w * kWordBits);
      doublingSteps(length, [&](Index step) {
        for (Index w = 0; w < kWords; ++w) {
          bits[w] &= (bits[w] >> step) | (bits[w + 1] << (kWordBits - step));
        }
        bits[kWords] &= bits[kWords] >> step;
      });
      std::copy(bits, bits + kWords, fits);
      return;
    }
  }
  if constexpr (kWords != 0) {
    // The places and the cells up to 64 * kWords - 1 past them, in twice as many words; a step
    // is at most half the run, under 64.
    Word bits[2 * kWords];
    for (Index w = 0; w < 2 * kWords; ++w) bits[w] = wordAt(mayBlack, base + w * kWordBits);
    doublingSteps(length, [&](Index step) {
      for (Index w = 0; w + 1 < 2 * kWords; ++w) {
        bits[w] &= (bits[w] >> step) | (bits[w + 1] << (kWordBits - step));
      }
      bits[2 * kWords - 1] &= bits[2 * kWords - 1] >> step;
    });
    std::copy(bits, bits + kWords, fits);
    return;
  }
  const Index span = words * kWordBits + length - 1;
  const Index spanWords = wordsFor(span);
  extractBits(mayBlack, base, span, scratch);
  for (Index covered = 1; covered < length;) {
    const Index step = std::min(covered, length - covered);
    andShiftedDown(scratch, spanWords, step);
    covered += step;
  }
  if (fits != scratch) std::copy(scratch, scratch + words, fits);
}

// The first and the last member of a set of kWords words, both 64 * kWords when it is empty.
template <Index kWords>
inline std::pair<Index, Index> firstAndLast(const Word* bits) {
  if constexpr (kWords == 1) {
    if (bits[0] == 0) return {kWordBits, kWordBits};
    return {static_cast<Index>(std::countr_zero(bits[0])),
            kWordBits - 1 - static_cast<Index>(std::countl_zero(bits[0]))};
  }
  if constexpr (kWords == 2) {
    if ((bits[0] | bits[1]) == 0) return {2 * kWordBits, 2 * kWordBits};
    const Index first = bits[0] != 0 ? static_cast<Index>(std::countr_zero(bits[0]))
                                     : kWordBits + static_cast<Index>(std::countr_zero(bits[1]));
    const Index last = bits[1] != 0
                           ? 2 * kWordBits - 1 - static_cast<Index>(std::countl_zero(bits[1]))
                           : kWordBits - 1 - static_cast<Index>(std::countl_zero(bits[0]));
    return {first, last};
  }
  return {firstMember(bits, 0, kWords * kWordBits), lastMember(bits, 0, kWords * kWordBits)};
}

// The places of a run of `length` cells from `places` (a set of kWords words over its places,
// the first at cell `start`) added to the cells that can be Black.
template <Index kWords>
inline void coverPlaces(const Word* places, Index start, Index length, Word* canBlack) {
  if (kWords == 1 || length > 2) {  // else at most one step below: cheaper than finding them
    const auto [firstPlace, lastPlace] = firstAndLast<kWords>(places);
    if (firstPlace == kWords * kWordBits) return;
    const Index span = lastPlace - firstPlace;
    if (length > span) {
      // Places less than a run's length apart: the run covers all from the first to the last
      // one's end.
      if (span + length <= kWordBits) {
        const Word covered = lowMask(span + length);
        orBitsAt(canBlack, start + firstPlace, &covered, kWordBits);
      } else {
        fillRange(canBlack, start + firstPlace, start + lastPlace + length);
      }
      return;
    }
    if (span + length <= kWordBits) {
      // The places and the cells they cover in one word from firstPlace.
      const Index w = firstPlace / kWordBits;
      const Index shift = firstPlace % kWordBits;
      Word bits = places[w] >> shift;
      if (shift != 0 && w + 1 < kWords) bits |= places[w + 1] << (kWordBits - shift);
      bits = anyOfPrevious(bits, length);
      orBitsAt(canBlack, start + firstPlace, &bits, kWordBits);
      return;
    }
  }
  // The places and the cells up to 64 * kWords - 1 past them; a step is under 64.
  Word bits[2 * kWords] = {};
  std::copy(places, places + kWords, bits);
  doublingSteps(length, [&](Index step) {
    for (Index w = 2 * kWords - 1; w > 0; --w) {
      bits[w] |= (bits[w] << step) | (bits[w - 1] >> (kWordBits - step));
    }
    bits[0] |= bits[0] << step;
  });
  orBitsAt(canBlack, start, bits, 2 * kWords * kWordBits);
}

}  // namespace places
}  // namespace nonogram
