// The program's allocation functions: large arrays (the grid, the clues, the solver's buffers
// for long lines) in the system's large pages, everything else from the C library's allocator.
//
// Backing fresh memory costs the system work per page, on a virtual machine the host's share
// too, and a big puzzle's run is mostly that: a 1000 x 1000 grid and its clues touch about 700
// small pages, each costing more than filling it. In large pages the same memory is backed a
// few times instead. Small blocks stay with the C library, which packs them.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/Platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define NONOGRAM_OWN_ALLOCATION 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NONOGRAM_OWN_ALLOCATION 0
#endif
#endif
#ifndef NONOGRAM_OWN_ALLOCATION
#define NONOGRAM_OWN_ALLOCATION 1
#endif

// The sanitizers keep their own allocation functions, which watch every block.
#if NONOGRAM_OWN_ALLOCATION
namespace {

// Every block starts with a header right before the caller's bytes: the length of its own
// mapping, or 0 for a block of the C library's.
constexpr std::size_t kHeader = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;
// A mapped block keeps its caller's bytes a cache line from its start.
constexpr std::size_t kMappedHeader = kHeader > 64 ? kHeader : 64;
// Blocks from this size up are mapped on their own: below it a large page would mostly be
// waste, and the C library's blocks are cheap.
constexpr std::size_t kMapFrom = std::size_t{1} << 16;

std::size_t& mappedLength(void* block) {
  return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader);
}

void* tryAllocate(std::size_t size) noexcept {
  if (size >= kMapFrom && size <= SIZE_MAX - kMappedHeader) {
    if (void* const mapped = platform::mapLarge(size + kMappedHeader)) {
      void* const block = static_cast<char*>(mapped) + kMappedHeader;
      mappedLength(block) = size + kMappedHeader;
      return block;
    }
  }
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* const raw = std::malloc(size + kHeader);
  if (raw == nullptr) return nullptr;
  void* const block = static_cast<char*>(raw) + kHeader;
  mappedLength(block) = 0;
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
  const std::size_t length = mappedLength(block);
  if (length == 0) {
    std::free(static_cast<char*>(block) - kHeader);
  } else {
    platform::unmapLarge(static_cast<char*>(block) - kMappedHeader, length);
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
