// The operations of solver/WordSet.h against plain loops over the members, on random sets.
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
