// The operations of solver/bits/WordSet.h against plain loops over the bits: the one-word ones on
// random words, and those that move and flood members across words on random sets of a few
// words and every kind of shift.
#include "solver/bits/WordSet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using nonogram::Index;
using nonogram::wordset::kWordBits;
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
// nearly full, so that the stretches a seed crosses run from none to the whole word, and a
// quarter of the seeds, none, one or two members, so that they often lie in one stretch.
TEST(WordSet, FloodsAgreeWithLoopsOverTheMembers) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 40000; ++round) {
    const int density = round % 9;  // a mask bit is clear with chance 2^-density
    Word mask = ~Word{0};
    for (int i = 0; i < density; ++i) mask &= random();
    mask = ~mask;
    const auto reach = static_cast<Index>(random() % 64);
    const Word candidates = mask & (~Word{0} >> (63 - reach));
    Word seeds = random() & random() & candidates;
    if (round / 9 % 4 == 0) {
      seeds = 0;
      for (int few = static_cast<int>(random() % 3); few > 0 && candidates != 0; --few) {
        Word seed = 0;
        while ((seed & candidates) == 0) seed = Word{1} << (random() % 64);
        seeds |= seed;
      }
    }
    ASSERT_EQ(nonogram::wordset::floodDown(seeds, mask, reach), slowFloodDown(seeds, mask))
        << seeds << " through " << mask << " reaching " << reach;
  }
}

bool member(const std::vector<Word>& bits, Index i) {
  return (bits[i / kWordBits] >> (i % kWordBits)) & 1U;
}

void setMember(std::vector<Word>& bits, Index i) {
  bits[i / kWordBits] |= Word{1} << (i % kWordBits);
}

// A random set of `words` words: sparse, dense or half full, so that floods and shifts meet
// both long and short stretches of members.
std::vector<Word> randomSet(Index words, std::mt19937_64& random) {
  const unsigned percent = std::vector<unsigned>{5, 50, 95}[random() % 3];
  std::vector<Word> bits(words, 0);
  for (Index i = 0; i < words * kWordBits; ++i) {
    if (random() % 100 < percent) setMember(bits, i);
  }
  return bits;
}

std::string describe(const std::vector<Word>& bits) {
  std::string text;
  for (Index i = 0; i < bits.size() * kWordBits; ++i) text += member(bits, i) ? '1' : '0';
  return text;
}

TEST(WordSet, ShiftsAgreeWithMemberByMemberLoops) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 3000; ++round) {
    const Index words = 1 + random() % 6;
    const Index bitCount = words * kWordBits;
    // Shifts within a word, of whole words, and of more than a word.
    const Index shift = round % 3 == 0   ? 1 + random() % 63
                        : round % 3 == 1 ? kWordBits * (1 + random() % 3)
                                         : 1 + random() % (bitCount + 10);
    const std::vector<Word> bits = randomSet(words, random);

    std::vector<Word> expectedAnd(words, 0);
    std::vector<Word> expectedOr(words, 0);
    for (Index d = 0; d < bitCount; ++d) {
      const bool above = d + shift < bitCount && member(bits, d + shift);
      const bool below = d >= shift && member(bits, d - shift);
      if (member(bits, d) && above) setMember(expectedAnd, d);
      if (member(bits, d) || below) setMember(expectedOr, d);
    }
    std::vector<Word> anded = bits;
    nonogram::wordset::andShiftedDown(anded.data(), words, shift);
    ASSERT_EQ(describe(anded), describe(expectedAnd)) << describe(bits) << " shift " << shift;
    std::vector<Word> ored = bits;
    nonogram::wordset::orShiftedUp(ored.data(), words, shift);
    ASSERT_EQ(describe(ored), describe(expectedOr)) << describe(bits) << " shift " << shift;
  }
}

TEST(WordSet, OrBitsAtAgreesWithAMemberByMemberLoop) {
  std::mt19937_64 random(8);
  for (int round = 0; round < 3000; ++round) {
    const Index words = 1 + random() % 5;
    const std::vector<Word> src = randomSet(words, random);
    const Index count = 1 + random() % (words * kWordBits);
    // Offsets on and off a word's start; dst holds one word past the last one written.
    const Index offset = round % 4 == 0 ? kWordBits * (random() % 3) : random() % 200;
    std::vector<Word> dst = randomSet((offset + count) / kWordBits + 2, random);
    std::vector<Word> expected = dst;
    for (Index i = 0; i < count; ++i) {
      if (member(src, i)) setMember(expected, offset + i);
    }
    const std::vector<Word> before = dst;
    nonogram::wordset::orBitsAt(dst.data(), offset, src.data(), count);
    ASSERT_EQ(describe(dst), describe(expected))
        << describe(before) << " |= " << describe(src) << " count " << count << " at " << offset;
  }
}

TEST(WordSet, FloodMaskAgreesWithAMemberByMemberFlood) {
  std::mt19937_64 random(9);
  for (int round = 0; round < 3000; ++round) {
    const Index words = 1 + random() % 6;
    const Index seedWords = random() % (words + 1);
    const std::vector<Word> mask = randomSet(words, random);
    std::vector<Word> seeds = randomSet(words, random);
    for (Index w = seedWords; w < words; ++w) seeds[w] = 0;
    // out(d) = (mask(d) and seeds(d)) or (mask(d) and out(d - 1)).
    std::vector<Word> expected(words, 0);
    bool flooded = false;
    for (Index d = 0; d < words * kWordBits; ++d) {
      flooded = member(mask, d) && (member(seeds, d) || flooded);
      if (flooded) setMember(expected, d);
    }
    std::vector<Word> out = mask;
    nonogram::wordset::floodMask(out.data(), words, seeds.data(), seedWords);
    ASSERT_EQ(describe(out), describe(expected))
        << "mask " << describe(mask) << " seeds " << describe(seeds) << " in " << seedWords;
  }
}

}  // namespace
