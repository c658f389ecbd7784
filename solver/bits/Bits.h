// The few bit operations that the standard library lacks, each with the compiler's intrinsic
// where there is one and a portable form (forced by NONOGRAM_PORTABLE_BITS, so that it is built
// and tested too). No compiler intrinsic appears anywhere else in the solver.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if !defined(NONOGRAM_PORTABLE_BITS)
#if defined(_MSC_VER) && !defined(__clang__)
#include <stdlib.h>  // _byteswap_uint64
#endif
// Every x64 processor has add-with-carry, and every x64 compiler declares its intrinsic here.
#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>  // _addcarry_u64
#define NONOGRAM_BITS_ADDCARRY 1
#endif
// MSVC never defines __SSE2__; every x64 processor has SSE2.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define NONOGRAM_BITS_SSE2 1
#endif
#endif

#if defined(__has_builtin)
#define NONOGRAM_BITS_HAS_BUILTIN(name) __has_builtin(name)
#else
#define NONOGRAM_BITS_HAS_BUILTIN(name) 0
#endif

namespace nonogram::bits {

using Word = std::uint64_t;

// The bytes of `word` in the opposite order.
inline Word byteSwap(Word word) {
#if !defined(NONOGRAM_PORTABLE_BITS) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_bswap64(word);
#elif !defined(NONOGRAM_PORTABLE_BITS) && defined(_MSC_VER)
  return _byteswap_uint64(word);
#else
  word = ((word >> 8) & 0x00FF00FF00FF00FFULL) | ((word & 0x00FF00FF00FF00FFULL) << 8);
  word = ((word >> 16) & 0x0000FFFF0000FFFFULL) | ((word & 0x0000FFFF0000FFFFULL) << 16);
  return std::rotl(word, 32);
#endif
}

// Bit i of the result is bit 63 - i of `word`.
inline Word reverse(Word word) {
#if !defined(NONOGRAM_PORTABLE_BITS) && NONOGRAM_BITS_HAS_BUILTIN(__builtin_bitreverse64)
  return __builtin_bitreverse64(word);
#else
  word = ((word >> 1) & 0x5555555555555555ULL) | ((word & 0x5555555555555555ULL) << 1);
  word = ((word >> 2) & 0x3333333333333333ULL) | ((word & 0x3333333333333333ULL) << 2);
  word = ((word >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((word & 0x0F0F0F0F0F0F0F0FULL) << 4);
  return byteSwap(word);
#endif
}

// The 128 bits of words[0] (low) and words[1] (high) in the opposite order, to out[0] and
// out[1]: out[0] is reverse(words[1]) and out[1] is reverse(words[0]). `out` may be `words`.
inline void reverse128(const Word* words, Word* out) {
#if defined(NONOGRAM_BITS_SSE2)
  // The bits of each byte reversed by three swaps, then the 16 bytes: swapped within each
  // 16-bit lane, and the 8 lanes reversed.
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
  const __m128i ones = _mm_set1_epi8(0x55);
  const __m128i pairs = _mm_set1_epi8(0x33);
  const __m128i nibbles = _mm_set1_epi8(0x0F);
  x = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(x, 1), ones),
                   _mm_slli_epi64(_mm_and_si128(x, ones), 1));
  x = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(x, 2), pairs),
                   _mm_slli_epi64(_mm_and_si128(x, pairs), 2));
  x = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(x, 4), nibbles),
                   _mm_slli_epi64(_mm_and_si128(x, nibbles), 4));
  x = _mm_or_si128(_mm_srli_epi16(x, 8), _mm_slli_epi16(x, 8));
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(0, 1, 2, 3));
  x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(0, 1, 2, 3));
  x = _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
#else
  const Word low = reverse(words[1]);
  const Word high = reverse(words[0]);
  out[0] = low;
  out[1] = high;
#endif
}

// a + b + carry, for a carry of 0 or 1; `carry` receives the carry out. One add-with-carry on
// x64, so that a chain of these additions waits one instruction per word.
inline Word addWithCarry(Word a, Word b, Word& carry) {
#if defined(NONOGRAM_BITS_ADDCARRY)
  unsigned long long sum;
  carry = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &sum);
  return sum;
#else
  const Word partial = a + b;
  const Word sum = partial + carry;
  // At most one of the two additions carries.
  carry = static_cast<Word>(partial < a) + static_cast<Word>(sum < partial);
  return sum;
#endif
}

// The bits set in each byte value: the portable form of countOnes16.
inline constexpr std::array<std::uint8_t, 256> kOnesInByte = [] {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned value = 1; value < 256; ++value) {
    counts[value] = static_cast<std::uint8_t>(counts[value >> 1] + (value & 1U));
  }
  return counts;
}();

// The bits set in the 16-bit `mask` (as differingBytes16 gives). The instruction where every
// target of the build has it; else two table reads, since std::popcount would then be a
// library call.
inline unsigned countOnes16(unsigned mask) {
#if !defined(NONOGRAM_PORTABLE_BITS) && defined(__POPCNT__)
  return static_cast<unsigned>(std::popcount(mask));
#else
  return unsigned{kOnesInByte[mask & 0xFFU]} + kOnesInByte[(mask >> 8) & 0xFFU];
#endif
}

// Bit i of the result is bit 0 of byte i of `word` (byte i holding bits 8i to 8i + 7): the
// multiplication moves bit 8i to bit 56 + i, and no two partial products meet below bit 56.
inline unsigned lowBitOfEachByte(Word word) {
  return static_cast<unsigned>(((word & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56);
}

// Bit i of the result tells whether bytes[i] == value, for the 16 bytes from `bytes`.
inline unsigned equalBytes16(const std::uint8_t* bytes, std::uint8_t value) {
#if defined(NONOGRAM_BITS_SSE2)
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
#else
  unsigned mask = 0;
  for (unsigned i = 0; i < 16; ++i) mask |= unsigned{bytes[i] == value} << i;
  return mask;
#endif
}

// Bit i of the result tells whether a[i] != b[i], for the 16 bytes from `a` and from `b`.
inline unsigned differingBytes16(const std::uint8_t* a, const std::uint8_t* b) {
#if defined(NONOGRAM_BITS_SSE2)
  const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(left, right))) ^ 0xFFFFU;
#else
  if constexpr (std::endian::native != std::endian::little) {
    unsigned mask = 0;
    for (unsigned i = 0; i < 16; ++i) mask |= unsigned{a[i] != b[i]} << i;
    return mask;
  }
  // Eight bytes a word: bit 7 of each byte of the difference set when the byte is not zero.
  constexpr Word kLow7Bits = 0x7F7F7F7F7F7F7F7FULL;
  unsigned mask = 0;
  for (unsigned half = 0; half < 2; ++half) {
    Word left;
    Word right;
    std::memcpy(&left, a + 8 * half, 8);
    std::memcpy(&right, b + 8 * half, 8);
    const Word difference = left ^ right;
    const Word nonZero = (((difference & kLow7Bits) + kLow7Bits) | difference) & ~kLow7Bits;
    mask |= lowBitOfEachByte(nonZero >> 7) << (8 * half);
  }
  return mask;
#endif
}

// Writes the 8 x 8 bytes from `from` (rows `fromStride` apart) transposed to `to` (rows
// `toStride` apart): to[j * toStride + i] = from[i * fromStride + j]. With SSE2, three rounds of
// interleaving bytes, pairs and quadruples of two rows; else eight words that swap halves,
// quarters and eighths.
inline void transposeBytes8x8(const std::uint8_t* from, std::size_t fromStride, std::uint8_t* to,
                              std::size_t toStride) {
#if defined(NONOGRAM_BITS_SSE2)
  __m128i row[8];
  for (std::size_t i = 0; i < 8; ++i) {
    row[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i * fromStride));
  }
  // Bytes of rows 2i and 2i + 1 interleaved, then pairs of those, then quadruples: each result
  // holds two columns, eight bytes each.
  const __m128i rows01 = _mm_unpacklo_epi8(row[0], row[1]);
  const __m128i rows23 = _mm_unpacklo_epi8(row[2], row[3]);
  const __m128i rows45 = _mm_unpacklo_epi8(row[4], row[5]);
  const __m128i rows67 = _mm_unpacklo_epi8(row[6], row[7]);
  const __m128i low03 = _mm_unpacklo_epi16(rows01, rows23);
  const __m128i high03 = _mm_unpackhi_epi16(rows01, rows23);
  const __m128i low47 = _mm_unpacklo_epi16(rows45, rows67);
  const __m128i high47 = _mm_unpackhi_epi16(rows45, rows67);
  const __m128i columns[4] = {_mm_unpacklo_epi32(low03, low47), _mm_unpackhi_epi32(low03, low47),
                              _mm_unpacklo_epi32(high03, high47),
                              _mm_unpackhi_epi32(high03, high47)};
  for (std::size_t j = 0; j < 4; ++j) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 2 * j * toStride), columns[j]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + (2 * j + 1) * toStride),
                     _mm_srli_si128(columns[j], 8));
  }
#else
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < 8; ++i) {
      for (std::size_t j = 0; j < 8; ++j) to[j * toStride + i] = from[i * fromStride + j];
    }
    return;
  }
  Word x[8];
  for (std::size_t i = 0; i < 8; ++i) std::memcpy(&x[i], from + i * fromStride, 8);
  for (std::size_t i = 0; i < 4; ++i) {
    const Word a = x[i];
    const Word b = x[i + 4];
    x[i] = (a & 0x00000000FFFFFFFFULL) | (b << 32);
    x[i + 4] = (a >> 32) | (b & 0xFFFFFFFF00000000ULL);
  }
  for (const std::size_t i : {0, 1, 4, 5}) {
    constexpr Word kLow = 0x0000FFFF0000FFFFULL;
    const Word a = x[i];
    const Word b = x[i + 2];
    x[i] = (a & kLow) | ((b & kLow) << 16);
    x[i + 2] = ((a >> 16) & kLow) | (b & ~kLow);
  }
  for (const std::size_t i : {0, 2, 4, 6}) {
    constexpr Word kLow = 0x00FF00FF00FF00FFULL;
    const Word a = x[i];
    const Word b = x[i + 1];
    x[i] = (a & kLow) | ((b & kLow) << 8);
    x[i + 1] = ((a >> 8) & kLow) | (b & ~kLow);
  }
  for (std::size_t j = 0; j < 8; ++j) std::memcpy(to + j * toStride, &x[j], 8);
#endif
}

}  // namespace nonogram::bits
