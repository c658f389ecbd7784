// The program's allocation functions: large arrays (the grid, the clues, the solver's buffers
// for long lines) in the system's large pages once a run is big, everything else from the C
// library's allocator.
//
// Backing fresh memory costs the system work per page, on a virtual machine the host's share
// too, and a big puzzle's run was mostly that: a 1000 x 1000 grid and its clues touch about 700
// small pages, each costing more than filling it. In 2 MiB pages the same memory is backed a
// few times instead. Blocks of tens or hundreds of KiB share such pages, so that each is not a
// large page on its own; small blocks stay with the C library, which packs them. But a large
// page is cleared whole when it is first touched, which costs about as much as backing 80 small
// pages: a run whose large blocks come to less than that (a 200 x 200 puzzle's grid, its text
// and the input's buffer) keeps them with the C library too, which backs only the pages they
// touch.
#include "frontend/Allocation.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "platform/Platform.h"

// The sanitizers keep their own allocation functions, which watch every block.
#if NONOGRAM_OWN_ALLOCATION
namespace {

// Every block starts with a header right before the caller's bytes: what kind of block it is,
// and for a block of a shared chunk, the chunk.
struct Header {
  std::size_t mapped;  // the length of the block's own mapping, or kFromLibrary or kInChunk
  void* chunk;
};
constexpr std::size_t kFromLibrary = 0;
constexpr std::size_t kInChunk = 1;
constexpr std::size_t kAlign = alignof(std::max_align_t) > 64 ? alignof(std::max_align_t) : 64;
// The C library's blocks keep its alignment; the others a cache line's.
constexpr std::size_t kLibraryHeader = alignof(std::max_align_t) > sizeof(Header)
                                           ? alignof(std::max_align_t)
                                           : sizeof(Header);
static_assert(kLibraryHeader % alignof(Header) == 0 && kAlign >= sizeof(Header));

// In a big run, blocks from kShareFrom up share chunks of large pages, and from kMapFrom up each
// is mapped on its own. A run is big once it asks for a block of kBigBlock or more, or for
// kBigRun bytes in all in blocks of kShareFrom or more; until then those come from the C
// library. A 25 x 25 puzzle's run asks for one such block (the input's buffer), a 200 x 200
// one's for about 170 KiB, a 512 x 512 one's for a 256 KiB grid. Measured on a virtual machine
// whose fresh small page cost about 4.7 us (14 us on another): 1 MB backed page by page took
// 3.1-3.9 ms, in large pages 0.16-0.27 ms; a 512 x 512 run with only its grid in large pages was
// 9 % slower than with every block of kShareFrom or more there; a threshold on single blocks
// alone (256 KiB) made gargantua (200 x 200) 8 % faster but cauldron (512 x 512) 9 % slower,
// hence the test on the run as a whole.
constexpr std::size_t kShareFrom = std::size_t{16} << 10;
constexpr std::size_t kMapFrom = std::size_t{1} << 20;
constexpr std::size_t kChunk = std::size_t{2} << 20;
constexpr std::size_t kBigBlock = std::size_t{128} << 10;
constexpr std::size_t kBigRun = std::size_t{256} << 10;

// A chunk's blocks are cut from it one after the other. The chunk goes back to the system when
// its last block is freed, or, the chunk being cut, is cut again from its start: so a chunk is
// kept only for blocks still in use, and no more chunks are kept than such blocks.
struct Chunk {
  std::size_t used;  // bytes from the chunk's start cut so far
  std::size_t live;  // blocks cut from it and not freed
};
static_assert(sizeof(Chunk) <= kAlign);
Chunk* cutting = nullptr;  // the chunk that blocks are cut from now
// The program's own threads never allocate at once, but the allocation functions must allow it.
std::atomic_flag chunksBusy;  // clear

class ChunksLock {
 public:
  ChunksLock() noexcept {
    while (chunksBusy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~ChunksLock() { chunksBusy.clear(std::memory_order_release); }
  ChunksLock(const ChunksLock&) = delete;
  ChunksLock& operator=(const ChunksLock&) = delete;
};

std::size_t largeBytes = 0;  // asked for in blocks of kShareFrom or more, until the run is big
bool big = false;

// Whether the run is big, with a block of `size` bytes (kShareFrom or more) asked for now.
bool bigWith(std::size_t size) noexcept {
  const ChunksLock lock;
  if (!big) {
    largeBytes += size;
    big = size >= kBigBlock || largeBytes >= kBigRun;
  }
  return big;
}

// One freed mapping of a chunk's length is kept for the next chunk or block of that length,
// instead of giving it back and asking the system for another: backing one costs the clearing
// of its pages. It is the most that a run holds beyond its blocks.
void* kept = nullptr;

// `length` bytes (a multiple of kChunk) of mapped memory, maybe not zeroed. Under the lock.
void* mapLocked(std::size_t length) noexcept {
  if (length == kChunk && kept != nullptr) return std::exchange(kept, nullptr);
  return platform::mapLarge(length);
}

// Gives back `length` bytes from `begin` that mapLocked gave. Under the lock.
void unmapLocked(void* begin, std::size_t length) noexcept {
  if (length == kChunk && kept == nullptr) {
    kept = begin;
  } else {
    platform::unmapLarge(begin, length);
  }
}

// `bytes` rounded up to whole chunks; 0 when that does not fit a std::size_t.
std::size_t wholeChunks(std::size_t bytes) noexcept {
  return bytes > SIZE_MAX - (kChunk - 1) ? 0 : (bytes + kChunk - 1) / kChunk * kChunk;
}

Header& headerOf(void* block) {
  return *reinterpret_cast<Header*>(static_cast<char*>(block) - sizeof(Header));
}

void* cutFromChunk(std::size_t size) noexcept {
  const std::size_t footprint = kAlign + (size + kAlign - 1) / kAlign * kAlign;
  const ChunksLock lock;
  if (cutting == nullptr || kChunk - cutting->used < footprint) {
    void* const fresh = mapLocked(kChunk);
    if (fresh == nullptr) return nullptr;
    if (cutting != nullptr && cutting->live == 0) unmapLocked(cutting, kChunk);
    cutting = static_cast<Chunk*>(fresh);
    cutting->used = kAlign;
    cutting->live = 0;
  }
  void* const block = reinterpret_cast<char*>(cutting) + cutting->used + kAlign;
  cutting->used += footprint;
  ++cutting->live;
  headerOf(block) = {kInChunk, cutting};
  return block;
}

void freeInChunk(void* block) noexcept {
  const ChunksLock lock;
  auto* const chunk = static_cast<Chunk*>(headerOf(block).chunk);
  if (--chunk->live != 0) return;
  if (chunk == cutting) {
    chunk->used = kAlign;
  } else {
    unmapLocked(chunk, kChunk);
  }
}

void* tryAllocate(std::size_t size) noexcept {
  const std::size_t length = size <= SIZE_MAX - kAlign ? wholeChunks(size + kAlign) : 0;
  if (size >= kShareFrom && bigWith(size)) {
    if (size >= kMapFrom && length != 0) {
      void* mapped = nullptr;
      {
        const ChunksLock lock;
        mapped = mapLocked(length);
      }
      if (mapped != nullptr) {
        void* const block = static_cast<char*>(mapped) + kAlign;
        headerOf(block) = {length, nullptr};
        return block;
      }
    } else if (size < kMapFrom) {
      if (void* const block = cutFromChunk(size)) return block;
    }
  }
  if (size > SIZE_MAX - kLibraryHeader) return nullptr;
  void* const raw = std::malloc(size + kLibraryHeader);
  if (raw == nullptr) return nullptr;
  void* const block = static_cast<char*>(raw) + kLibraryHeader;
  headerOf(block) = {kFromLibrary, nullptr};
  return block;
}

void* allocate(std::size_t size) {
  for (;;) {
    if (void* const block = tryAllocate(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  const std::size_t mapped = headerOf(block).mapped;
  if (mapped == kFromLibrary) {
    std::free(static_cast<char*>(block) - kLibraryHeader);
  } else if (mapped == kInChunk) {
    freeInChunk(block);
  } else {
    const ChunksLock lock;
    unmapLocked(static_cast<char*>(block) - kAlign, mapped);
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
#endif
