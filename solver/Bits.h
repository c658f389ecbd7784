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
