// Sets of small integers as arrays of 64-bit words (bit i of word w is member 64 * w + i): the
// operations that the line solver builds its passes from.
//
// A set over [0, count) takes wordsFor(count) words; the bits above count are zero unless a
// function says otherwise. Shifts move members up (towards higher numbers) or down, so that a
// set of the places of a run "shifted up by 2" holds every place 2 later. Example, in the low
// bits of one word, member 0 rightmost:
//   s                        0b0001'0110   {1, 2, 4}
//   s |= s shifted up 1      0b0011'1110   {1, 2, 3, 4, 5}   (orShiftedUp)
//   s &= s shifted down 1    0b0001'1110   {1, 2, 3, 4}      (andShiftedDown: m and m + 1 in s)
//   flood of seeds {1} through the mask {1, 2, 3, 5}: {1, 2, 3} (the run of the mask from 1)
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "solver/Nonogram.h"
#include "solver/bits/Bits.h"

namespace nonogram::wordset {

using Word = std::uint64_t;
constexpr Index kWordBits = 64;

inline Index wordsFor(Index bits) { return (bits + kWordBits - 1) / kWordBits; }

inline Word lowMask(Index bits) {  // the low `bits % 64` bits, or all when that is 0
  return ~Word{0} >> ((kWordBits - bits % kWordBits) % kWordBits);
}

inline bool testBit(const Word* bits, Index i) {
  return (bits[i / kWordBits] >> (i % kWordBits)) & 1U;
}

// The 64 bits of `bits` from bit `offset` on; `bits` must hold one word past them.
inline Word wordAt(const Word* bits, Index offset) {
  const Word* from = bits + offset / kWordBits;
  const Index shift = offset % kWordBits;
  // The word above moved up by 64 - shift in two steps, so that no shift is 64 wide: a shift of
  // 0 then takes nothing from it, without a branch that the offsets' spread would mispredict.
  return (from[0] >> shift) | ((from[1] << 1) << (kWordBits - 1 - shift));
}

// dst = bits [offset, offset + count) of src; src must hold one word past the last one read.
inline void extractBits(const Word* src, Index offset, Index count, Word* dst) {
  const Index words = wordsFor(count);
  const Word* from = src + offset / kWordBits;
  const Index shift = offset % kWordBits;
  if (shift == 0) {
    std::copy(from, from + words, dst);
  } else {
    for (Index i = 0; i < words; ++i) {
      dst[i] = (from[i] >> shift) | (from[i + 1] << (kWordBits - shift));
    }
  }
  dst[words - 1] &= lowMask(count);
}

// Bits [offset, offset + count) of dst |= src; dst must hold one word past the last written.
inline void orBitsAt(Word* dst, Index offset, const Word* src, Index count) {
  const Index words = wordsFor(count);
  Word* to = dst + offset / kWordBits;
  const Index shift = offset % kWordBits;
  if (words <= 2) {
    // The one- and two-word sets, whose count is known when this is inlined.
    for (Index i = 0; i < words; ++i) {
      const Word value = i + 1 == words ? src[i] & lowMask(count) : src[i];
      to[i] |= value << shift;
      to[i + 1] |= (value >> 1) >> (kWordBits - 1 - shift);  // nothing when shift is 0
    }
    return;
  }
  // Longer sets: the tests once, out of the loop.
  const Word last = src[words - 1] & lowMask(count);
  if (shift == 0) {
    for (Index i = 0; i + 1 < words; ++i) to[i] |= src[i];
    to[words - 1] |= last;
    return;
  }
  Word spill = 0;  // the bits of the word before that reach this one
  for (Index i = 0; i + 1 < words; ++i) {
    to[i] |= (src[i] << shift) | spill;
    spill = src[i] >> (kWordBits - shift);
  }
  to[words - 1] |= (last << shift) | spill;
  to[words] |= last >> (kWordBits - shift);
}

// bits(d) &= bits(d + shift), for the `words` words of bits (zero above them).
inline void andShiftedDown(Word* bits, Index words, Index shift) {
  const Index skip = shift / kWordBits;
  const Index rest = shift % kWordBits;
  if (skip == 0 && rest != 0 && words > 0) {
    // Each word takes the bits it needs above it from the next one, not yet changed.
    for (Index i = 0; i + 1 < words; ++i) {
      bits[i] &= (bits[i] >> rest) | (bits[i + 1] << (kWordBits - rest));
    }
    bits[words - 1] &= bits[words - 1] >> rest;
    return;
  }
  for (Index i = 0; i < words; ++i) {
    const Word low = i + skip < words ? bits[i + skip] : 0;
    const Word high = i + skip + 1 < words ? bits[i + skip + 1] : 0;
    bits[i] &= rest == 0 ? low : (low >> rest) | (high << (kWordBits - rest));
  }
}

// bits(d) |= bits(d - shift), for the `words` words of bits.
inline void orShiftedUp(Word* bits, Index words, Index shift) {
  const Index skip = shift / kWordBits;
  const Index rest = shift % kWordBits;
  if (skip == 0 && rest != 0 && words > 0) {
    // From the top down, so that each word reads the one below it unchanged.
    for (Index i = words - 1; i > 0; --i) {
      bits[i] |= (bits[i] << rest) | (bits[i - 1] >> (kWordBits - rest));
    }
    bits[0] |= bits[0] << rest;
    return;
  }
  for (Index i = words; i-- > skip;) {
    const Word low = bits[i - skip];
    const Word lower = i > skip ? bits[i - skip - 1] : 0;
    bits[i] |= rest == 0 ? low : (low << rest) | (lower >> (kWordBits - rest));
  }
}

// out(d) = seeds(d) or (mask(d) and out(d - 1)): the seeds flooded upwards through the mask.
// As an addition of x = seeds | mask and y = seeds, the seeds generate a carry and the rest of
// the mask propagates it, so the carry into each bit is the flood of the bit below.
inline void flood(const Word* seeds, const Word* mask, Index words, Word* out) {
  Word carry = 0;
  for (Index i = 0; i < words; ++i) {
    const Word propagate = mask[i] & ~seeds[i];
    const Word x = seeds[i] | mask[i];
    const Word partial = x + seeds[i];
    const Word sum = partial + carry;
    carry = (partial < x || sum < partial) ? 1 : 0;
    out[i] = seeds[i] | (propagate & (sum ^ propagate));
  }
}

// Bit d of the result tells whether bits d to d + count - 1 of `bits` are all set, the bits
// from 64 on read as clear; count in [1, 64]. The run of bits checked doubles with each step up
// to the largest power of two in count, and one more step checks the rest: O(log count) with
// constant shifts.
inline Word allOfNext(Word bits, Index count) {
  Index covered = 1;
  for (Index step = 1; step < kWordBits / 2 && 2 * step <= count; step *= 2) {
    bits &= bits >> step;
    covered = 2 * step;
  }
  if (count > covered) bits &= bits >> (count - covered);
  return bits;
}

// Bit d of the result tells whether any of bits d - count + 1 to d of `bits` is set; count in
// [1, 64]. As allOfNext, upwards.
inline Word anyOfPrevious(Word bits, Index count) {
  Index covered = 1;
  for (Index step = 1; step < kWordBits / 2 && 2 * step <= count; step *= 2) {
    bits |= bits << step;
    covered = 2 * step;
  }
  if (count > covered) bits |= bits << (count - covered);
  return bits;
}

// The seeds flooded downwards through the mask, in one word: bit e of the result is set when
// some seed d >= e has every bit from e to d in the mask. The seeds must be in the mask and at
// most `reach`, which bounds how far a flood goes. When every seed lies in the stretch of the
// mask that holds the highest one (as when there is one seed), the result is that stretch up to
// the highest seed: from the bit above the highest clear bit of the mask below it. Else no carry
// runs downwards, so the stretch a seed reaches doubles with each step: bit e first takes what
// lies 1 above it, then 2, 4, ..., through `through`, the bits whose next `step` bits are all in
// the mask.
inline Word floodDown(Word seeds, Word mask, Index reach) {
  if (seeds == 0) return 0;
  // The bits up to the highest seed, and above the clear bits of the mask below it (below 64).
  const Word upTo = ~Word{0} >> (kWordBits - static_cast<Index>(std::bit_width(seeds)));
  const auto from = static_cast<Index>(std::bit_width(~mask & (upTo >> 1)));
  const Word stretch = upTo & (~Word{0} << from);
  if ((seeds & ~stretch) == 0) return stretch;
  Word flooded = seeds;
  Word through = mask;
  if (reach >= 16) {
    // All six steps, written out: cheaper than counting them.
    for (Index step = 1; step < kWordBits; step *= 2) {
      flooded |= through & (flooded >> step);
      through &= through >> step;
    }
    return flooded;
  }
  for (Index step = 1; step <= reach; step *= 2) {
    flooded |= through & (flooded >> step);
    through &= through >> step;
  }
  return flooded;
}

// mask = the flood through `mask` (of `words` words) of its members that are also members of
// `seeds`, a set of the first seedWords <= words words: flood(mask & seeds, mask), in place.
// Above the seeds' words only the carry goes on, through the mask.
inline void floodMask(Word* mask, Index words, const Word* seeds, Index seedWords) {
  Word carry = 0;
  Index i = 0;
  for (; i < seedWords; ++i) {
    const Word seed = seeds[i] & mask[i];
    const Word propagate = mask[i] & ~seed;
    const Word sum = bits::addWithCarry(mask[i], seed, carry);
    mask[i] = seed | (propagate & (sum ^ propagate));
  }
  for (; i < words; ++i) {
    const Word sum = bits::addWithCarry(mask[i], 0, carry);
    mask[i] &= sum ^ mask[i];
  }
}

// The first number in [from, to) whose bit in `bits` differs from `flip`'s (a member when
// `flip` is 0, a non-member when it is all ones), or `to` when there is none.
inline Index firstDiffering(const Word* bits, Word flip, Index from, Index to) {
  if (from >= to) return to;
  Index w = from / kWordBits;
  Word word = (bits[w] ^ flip) & (~Word{0} << (from % kWordBits));
  const Index lastWord = (to - 1) / kWordBits;
  for (;;) {
    if (word != 0) {
      const Index member = w * kWordBits + static_cast<Index>(std::countr_zero(word));
      return member < to ? member : to;
    }
    if (w == lastWord) return to;
    word = bits[++w] ^ flip;
  }
}

// The first member of `bits` in [from, to), or `to` when there is none.
inline Index firstMember(const Word* bits, Index from, Index to) {
  return firstDiffering(bits, Word{0}, from, to);
}

// The first number in [from, to) that is not a member of `bits`, or `to` when there is none.
inline Index firstNonMember(const Word* bits, Index from, Index to) {
  return firstDiffering(bits, ~Word{0}, from, to);
}

// The last number in [from, to) whose bit in `bits` differs from `flip`'s, or `to` when there
// is none.
inline Index lastDiffering(const Word* bits, Word flip, Index from, Index to) {
  if (from >= to) return to;
  Index w = (to - 1) / kWordBits;
  const Index top = (to - 1) % kWordBits;
  Word word = (bits[w] ^ flip) & (top == kWordBits - 1 ? ~Word{0} : (Word{2} << top) - 1);
  const Index firstWord = from / kWordBits;
  for (;;) {
    if (word != 0) {
      const Index member =
          w * kWordBits + kWordBits - 1 - static_cast<Index>(std::countl_zero(word));
      return member >= from ? member : to;
    }
    if (w == firstWord) return to;
    word = bits[--w] ^ flip;
  }
}

// The last member of `bits` in [from, to), or `to` when there is none.
inline Index lastMember(const Word* bits, Index from, Index to) {
  return lastDiffering(bits, Word{0}, from, to);
}

// lastMember, quicker for a range within 64 numbers; `bits` must hold one word past `to`.
inline Index lastMemberNear(const Word* bits, Index from, Index to) {
  if (from >= to) return to;
  if (to - from > kWordBits) return lastMember(bits, from, to);
  const Word word = wordAt(bits, from) & lowMask(to - from);
  return word == 0 ? to : from + kWordBits - 1 - static_cast<Index>(std::countl_zero(word));
}

// firstMember, quicker for a range within 64 numbers; `bits` must hold one word past `to`.
inline Index firstMemberNear(const Word* bits, Index from, Index to) {
  if (from >= to) return to;
  if (to - from > kWordBits) return firstMember(bits, from, to);
  const Word word = wordAt(bits, from) & lowMask(to - from);
  return word == 0 ? to : from + static_cast<Index>(std::countr_zero(word));
}

// The last number in [from, to) that is not a member of `bits`, or `to` when there is none.
inline Index lastNonMember(const Word* bits, Index from, Index to) {
  return lastDiffering(bits, ~Word{0}, from, to);
}

// bits = the members [from, to) of [0, 64 * words), every other bit cleared.
inline void setRange(Word* bits, Index words, Index from, Index to) {
  to = std::min(to, words * kWordBits);
  for (Index w = 0; w < words; ++w) {
    const Index low = w * kWordBits;
    const Index begin = std::clamp(from, low, low + kWordBits) - low;
    const Index end = std::clamp(to, low, low + kWordBits) - low;
    bits[w] = begin >= end
                  ? Word{0}
                  : (end == kWordBits ? ~Word{0} : (Word{1} << end) - 1) & (~Word{0} << begin);
  }
}

// Bits [from, to) of `bits` set; `bits` must hold them.
inline void fillRange(Word* bits, Index from, Index to) {
  for (Index i = from; i < to;) {
    const Index w = i / kWordBits;
    const Index begin = i % kWordBits;
    const Index end = std::min(kWordBits, begin + (to - i));
    bits[w] |= (end == kWordBits ? ~Word{0} : (Word{1} << end) - 1) & (~Word{0} << begin);
    i += end - begin;
  }
}

}  // namespace nonogram::wordset
