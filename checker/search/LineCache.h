// The results of line logic on lines of up to 64 cells, keyed by the line and its cells as two
// bit sets: probing solves the same line in the same state over and over, and a hit costs a
// hash instead of a line solve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace checker::search {

// One per checked puzzle, made when its search starts and shared by the searches of that
// puzzle (a line and its state mean the same to each).
class LineCache {
 public:
  LineCache() : entries_(kFirstSize) {}

  struct Entry {
    std::uint64_t black = 0;  // the key: the line's Black and White cells
    std::uint64_t white = 0;
    std::uint64_t outBlack = 0;  // the result, unless `failed`
    std::uint64_t outWhite = 0;
    std::uint32_t line = 0;
    bool used = false;  // false: empty
    bool failed = false;
  };

  // The one entry that may hold line `line` in the state `black`, `white`.
  Entry& slot(std::uint32_t line, std::uint64_t black, std::uint64_t white) {
    std::uint64_t hash = (black * 0x9E3779B97F4A7C15ULL) ^ ((white + line) * 0xC2B2AE3D27D4EB4FULL);
    hash ^= hash >> 32;
    return entries_[hash & (entries_.size() - 1)];
  }

  static bool hit(const Entry& entry, std::uint32_t line, std::uint64_t black,
                  std::uint64_t white) {
    return entry.used && entry.line == line && entry.black == black && entry.white == white;
  }

  // Makes `entry` (from slot) the one of this key; the caller fills in the result.
  static void store(Entry& entry, std::uint32_t line, std::uint64_t black, std::uint64_t white) {
    entry.line = line;
    entry.black = black;
    entry.white = white;
    entry.used = true;
  }

  // Counts a miss. Memory is costly to touch for the first time, so the cache starts small and
  // grows (forgetting what it holds) only for puzzles that miss it often. Moves the entries:
  // an Entry& from slot is not used after this.
  void missed() {
    if (++misses_ < kMissesToGrow * entries_.size() || entries_.size() >= kLastSize) return;
    misses_ = 0;
    entries_.assign(entries_.size() * kGrowth, Entry{});
  }

 private:
  // Sizes in entries (48 bytes each); growth by kGrowth after kMissesToGrow misses per entry.
  // Not measured one by one; kLastSize came down from 2^18 without recorded figures.
  static constexpr std::size_t kFirstSize = std::size_t{1} << 12;
  static constexpr std::size_t kLastSize = std::size_t{1} << 16;
  static constexpr std::size_t kMissesToGrow = 4;
  static constexpr std::size_t kGrowth = 4;

  std::vector<Entry> entries_;
  std::size_t misses_ = 0;
};

}  // namespace checker::search
