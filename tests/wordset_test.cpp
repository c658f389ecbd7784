// The one-word operations of solver/WordSet.h against plain loops over the bits, on random
// words.
#include "solver/WordSet.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using nonogram::Index;
using nonogram::wordset::Word;

// Bit e set when some seed d >= e has every bit from e to d in the mask.
Word slowFloodDown(Word seeds, Word mask) {
  Word flooded = 0;
  for (Index e = 0; e < 64; ++e) {
    for (Index d = e; d < 64 && ((mask >> d) & 1U) != 0; ++d) {
      if (((seeds >> d) & 1U) != 0) flooded |= Word{1} << e;
    }
  }
  return flooded;
}

// Bit d set when bits d to d + count - 1 are all set (bits from 64 on clear), and when any of
// bits d - count + 1 to d is.
Word slowAllOfNext(Word bits, Index count) {
  Word all = 0;
  for (Index d = 0; d < 64; ++d) {
    bool set = true;
    for (Index i = d; i < d + count; ++i) set = set && i < 64 && ((bits >> i) & 1U) != 0;
    if (set) all |= Word{1} << d;
  }
  return all;
}

Word slowAnyOfPrevious(Word bits, Index count) {
  Word any = 0;
  for (Index d = 0; d < 64; ++d) {
    for (Index i = d + 1 > count ? d + 1 - count : 0; i <= d; ++i) {
      if (((bits >> i) & 1U) != 0) any |= Word{1} << d;
    }
  }
  return any;
}

// Every count from 1 to 64, on words from sparse to nearly full.
TEST(WordSet, ShiftedAndsAndOrsAgreeWithLoopsOverTheBits) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 3000; ++round) {
    Word bits = random();
    for (int i = 0; i < round % 4; ++i) bits = round % 8 < 4 ? bits & random() : bits | random();
    for (Index count = 1; count <= 64; ++count) {
      ASSERT_EQ(nonogram::wordset::allOfNext(bits, count), slowAllOfNext(bits, count))
          << bits << " over " << count;
      ASSERT_EQ(nonogram::wordset::anyOfPrevious(bits, count), slowAnyOfPrevious(bits, count))
          << bits << " over " << count;
    }
  }
}

// The downward flood within a word, its seeds up to a random highest one: masks from empty to
// nearly full, so that the stretches a seed crosses run from none to the whole word.
TEST(WordSet, FloodsAgreeWithLoopsOverTheMembers) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 20000; ++round) {
    const int density = round % 9;  // a mask bit is clear with chance 2^-density
    Word mask = ~Word{0};
    for (int i = 0; i < density; ++i) mask &= random();
    mask = ~mask;
    const auto reach = static_cast<Index>(random() % 64);
    const Word seeds = random() & random() & mask & (~Word{0} >> (63 - reach));
    ASSERT_EQ(nonogram::wordset::floodDown(seeds, mask, reach), slowFloodDown(seeds, mask))
        << seeds << " through " << mask << " reaching " << reach;
  }
}

}  // namespace
