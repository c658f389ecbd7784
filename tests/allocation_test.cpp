// The program's allocation functions, linked into this test program as into the console
// program: blocks of every size class (the C library's, cut from shared chunks, mapped on their
// own, and around the limits between them) allocated and freed in random order must each hold
// what was written to it until it is freed, and be aligned for any type.
#include "frontend/Allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <vector>

namespace {

struct Block {
  unsigned char* bytes;
  std::size_t size;
  unsigned char mark;
  bool array;
};

// A size from one of the classes, or one byte around a limit between them.
std::size_t randomSize(std::mt19937_64& random) {
  constexpr std::size_t kLimits[] = {16u << 10, 1u << 20, 2u << 20, 4u << 20};
  switch (random() % 5) {
    case 0:
      return random() % 512;
    case 1:
      return (16u << 10) + random() % (1008u << 10);
    case 2:
      return (1u << 20) + random() % (4u << 20);
    default: {
      const std::size_t limit = kLimits[random() % std::size(kLimits)];
      return limit - 64 + random() % 128;
    }
  }
}

// Every byte of the block is its mark, so a block that another overlapped shows it.
bool intact(const Block& block) {
  return std::all_of(block.bytes, block.bytes + block.size,
                     [&](unsigned char byte) { return byte == block.mark; });
}

void release(const Block& block) {
  if (block.array) {
    delete[] block.bytes;
  } else {
    ::operator delete(block.bytes, block.size);
  }
}

TEST(Allocation, BlocksOfEverySizeKeepTheirBytesUntilFreed) {
  std::mt19937_64 random(20261215);
  std::vector<Block> live;
  for (int step = 0; step < 3000; ++step) {
    if (live.size() < 24 && (live.empty() || random() % 3 != 0)) {
      const std::size_t size = randomSize(random);
      Block block{nullptr, size, static_cast<unsigned char>(step % 251 + 1), random() % 2 == 0};
      block.bytes =
          block.array ? new unsigned char[size] : static_cast<unsigned char*>(::operator new(size));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.bytes) % alignof(std::max_align_t), 0u)
          << size;
      std::memset(block.bytes, block.mark, size);
      live.push_back(block);
    } else {
      const std::size_t at = random() % live.size();
      ASSERT_TRUE(intact(live[at])) << "a block of " << live[at].size << " bytes at step " << step;
      release(live[at]);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  for (const Block& block : live) {
    EXPECT_TRUE(intact(block)) << block.size;
    release(block);
  }
}

TEST(Allocation, ASizeBeyondMemoryFailsAsTheLanguageSays) {
#if !NONOGRAM_OWN_ALLOCATION
  GTEST_SKIP() << "AddressSanitizer's allocation functions stop the program on such a size";
#endif
  for (const std::size_t size :
       {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max() - 64,
        std::numeric_limits<std::size_t>::max() / 2 + 1}) {
    EXPECT_THROW(static_cast<void>(::operator new(size)), std::bad_alloc) << size;
    EXPECT_EQ(::operator new(size, std::nothrow), nullptr) << size;
    EXPECT_EQ(::operator new[](size, std::nothrow), nullptr) << size;
  }
  // The nothrow forms give blocks as the others do, and a null pointer is deleted as nothing.
  void* const block = ::operator new(100u << 10, std::nothrow);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, 100u << 10);
  ::operator delete(block, std::nothrow);
  ::operator delete(nullptr);
}

}  // namespace
