// The few bit operations that the standard library lacks, each with the compiler's intrinsic
// where there is one and a portable form (forced by NONOGRAM_PORTABLE_BITS, so that it is built
// and tested too). No compiler intrinsic appears anywhere else in the solver.
#pragma once

#include <bit>
#include <cstdint>

#if !defined(NONOGRAM_PORTABLE_BITS)
#if defined(_MSC_VER) && !defined(__clang__)
#include <stdlib.h>  // _byteswap_uint64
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

}  // namespace nonogram::bits
