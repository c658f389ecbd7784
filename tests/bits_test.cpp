// The bit operations of solver/bits/Bits.h against plain loops over the bits, on random words; a
// build with NONOGRAM_PORTABLE_BITS checks the portable forms the same way.
#include "solver/bits/Bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using nonogram::bits::Word;

Word slowByteSwap(Word word) {
  Word swapped = 0;
  for (int byte = 0; byte < 8; ++byte) swapped |= ((word >> (8 * byte)) & 0xFF) << (56 - 8 * byte);
  return swapped;
}

Word slowReverse(Word word) {
  Word reversed = 0;
  for (int bit = 0; bit < 64; ++bit) reversed |= ((word >> bit) & 1U) << (63 - bit);
  return reversed;
}

unsigned slowLowBitOfEachByte(Word word) {
  unsigned bits = 0;
  for (int byte = 0; byte < 8; ++byte)
    bits |= static_cast<unsigned>((word >> (8 * byte)) & 1U) << byte;
  return bits;
}

TEST(Bits, AgreeWithLoopsOverTheBits) {
  std::mt19937_64 random(2026);
  for (int round = 0; round < 20000; ++round) {
    const Word word = round < 2 ? (round == 0 ? Word{0} : ~Word{0}) : random();
    ASSERT_EQ(nonogram::bits::byteSwap(word), slowByteSwap(word)) << word;
    ASSERT_EQ(nonogram::bits::reverse(word), slowReverse(word)) << word;
    ASSERT_EQ(nonogram::bits::lowBitOfEachByte(word), slowLowBitOfEachByte(word)) << word;
    unsigned ones = 0;
    for (int bit = 0; bit < 16; ++bit) ones += static_cast<unsigned>((word >> bit) & 1U);
    ASSERT_EQ(nonogram::bits::countOnes16(static_cast<unsigned>(word & 0xFFFFU)), ones) << word;
    const Word pair[2] = {word, round % 3 == 0 ? ~word : Word{random()}};
    Word reversed[2];
    nonogram::bits::reverse128(pair, reversed);
    ASSERT_EQ(reversed[0], slowReverse(pair[1])) << pair[0] << " " << pair[1];
    ASSERT_EQ(reversed[1], slowReverse(pair[0])) << pair[0] << " " << pair[1];
  }
}

// a + b + carry bit by bit, as a schoolbook addition.
Word slowAddWithCarry(Word a, Word b, Word& carry) {
  Word sum = 0;
  for (int bit = 0; bit < 64; ++bit) {
    const Word total = ((a >> bit) & 1U) + ((b >> bit) & 1U) + carry;
    sum |= (total & 1U) << bit;
    carry = total >> 1;
  }
  return sum;
}

TEST(Bits, AddWithCarryAgreesWithASchoolbookAddition) {
  std::mt19937_64 random(64);
  const Word edges[] = {0, 1, ~Word{0}, ~Word{0} - 1, Word{1} << 63};
  for (int round = 0; round < 20000; ++round) {
    // Words at the edges of a carry first, then random ones.
    const Word a = round < 50 ? edges[round % 5] : random();
    const Word b = round < 50 ? edges[round / 5 % 5] : random();
    for (const Word carryIn : {Word{0}, Word{1}}) {
      Word carry = carryIn;
      Word expectedCarry = carryIn;
      const Word sum = nonogram::bits::addWithCarry(a, b, carry);
      ASSERT_EQ(sum, slowAddWithCarry(a, b, expectedCarry)) << a << " + " << b << " + " << carryIn;
      ASSERT_EQ(carry, expectedCarry) << a << " + " << b << " + " << carryIn;
    }
  }
}

TEST(Bits, EqualBytesMarksEachMatchingByte) {
  std::mt19937 random(16);
  for (int round = 0; round < 5000; ++round) {
    std::uint8_t bytes[16];
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random() % 4);
    const auto value = static_cast<std::uint8_t>(random() % 4);
    unsigned expected = 0;
    for (unsigned i = 0; i < 16; ++i) expected |= unsigned{bytes[i] == value} << i;
    ASSERT_EQ(nonogram::bits::equalBytes16(bytes, value), expected) << "round " << round;
  }
}

TEST(Bits, DifferingBytesMarksEachByteThatDiffers) {
  // Few values, so that most bytes agree, and each byte of a word in turn the only one that
  // differs.
  std::mt19937 random(61);
  for (int round = 0; round < 5000; ++round) {
    std::uint8_t a[16];
    std::uint8_t b[16];
    for (unsigned i = 0; i < 16; ++i) {
      a[i] = static_cast<std::uint8_t>(random() % 3);
      b[i] = round < 16 ? a[i] : static_cast<std::uint8_t>(random() % 3);
    }
    if (round < 16) b[round] = static_cast<std::uint8_t>(a[round] ^ 0x80);
    unsigned expected = 0;
    for (unsigned i = 0; i < 16; ++i) expected |= unsigned{a[i] != b[i]} << i;
    ASSERT_EQ(nonogram::bits::differingBytes16(a, b), expected) << "round " << round;
  }
}

TEST(Bits, TransposeBytesMovesEachByteAcrossTheDiagonal) {
  // Rows of the source and the target at several distances, both longer than eight bytes, so
  // that a byte read or written out of place shows.
  std::mt19937 random(88);
  for (const std::size_t fromStride : {8, 9, 13, 64}) {
    for (const std::size_t toStride : {8, 11, 40}) {
      std::vector<std::uint8_t> from(8 * fromStride);
      for (std::uint8_t& byte : from) byte = static_cast<std::uint8_t>(random());
      std::vector<std::uint8_t> to(8 * toStride, 0xAA);
      std::vector<std::uint8_t> expected = to;
      for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 8; ++j) expected[j * toStride + i] = from[i * fromStride + j];
      }
      nonogram::bits::transposeBytes8x8(from.data(), fromStride, to.data(), toStride);
      ASSERT_EQ(to, expected) << "strides " << fromStride << " and " << toStride;
    }
  }
}

}  // namespace
