// The storage behind Clues: a growing array of plain values and the grouped encoding of where
// each line's entries end. Part of the installed header for speed (every line solve reads a
// line's entries), not of its interface: nothing here is for callers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace nonogram::detail {

// An array of plain values that grows by doubling its room, with the room beyond its values left
// untouched: memory never written costs address space only.
template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray& other) { append(other.begin(), other.end()); }
  GrowingArray(GrowingArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  GrowingArray& operator=(GrowingArray other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~GrowingArray() { ::operator delete(data_); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  void push_back(T value) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = value;
  }
  void append(const T* first, const T* last) {
    const auto count = static_cast<std::size_t>(last - first);
    if (count == 0) return;
    if (capacity_ - size_ < count) grow(size_ + count);
    std::memcpy(data_ + size_, first, count * sizeof(T));
    size_ += count;
  }
  // Room for `count` values in all; untouched room costs address space only.
  void reserve(std::size_t count) {
    if (count > capacity_) resize(count);
  }

  friend bool operator==(const GrowingArray& a, const GrowingArray& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  void grow(std::size_t least) { resize(std::max({least, capacity_ * 2, std::size_t{16}})); }
  void resize(std::size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T* const moved = static_cast<T*>(::operator new(capacity * sizeof(T)));
    if (size_ != 0) std::memcpy(moved, data_, size_ * sizeof(T));
    ::operator delete(data_);
    data_ = moved;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The definitions of a sequence of lines (all rows, or all columns) in one flat array of
// entries, `values`, line after line. Where each line's entries end is kept in groups of
// kGroup lines: a group's first entry as a 32-bit index, and each line's end as one byte
// counted from there. A group whose lines hold more than 255 entries in all keeps its lines'
// ends as 32-bit indexes instead. So a line costs about a byte and a half however many lines
// there are (ten million empty lines take 15 MB), and finding a line's entries takes a few
// reads. Example, for the lines [3] [] [1 1] in one group: values 3 1 1, group start 0, ends
// 1 1 3.
struct ClueStore {
  GrowingArray<std::int32_t> values;

  std::size_t size() const { return lines_; }
  std::span<const std::int32_t> line(std::size_t line) const {
    const Group& group = groups_[line / kGroup];
    const std::size_t inGroup = line % kGroup;
    std::size_t begin = group.first;
    std::size_t end = 0;
    if (group.wide == kNarrow) {
      if (inGroup != 0) begin += ends_[line - 1];
      end = group.first + ends_[line];
    } else {
      if (inGroup != 0) begin = wideEnds_[group.wide + inGroup - 1];
      end = wideEnds_[group.wide + inGroup];
    }
    return {values.data() + begin, end - begin};
  }
  // Appends a line whose entries are the values added since the previous line ended. Throws
  // std::bad_alloc when `values` has outgrown what an end can hold (sixteen gigabytes of
  // entries).
  void endLine() {
    // Most lines end in a group of few entries that is already started.
    if (lines_ % kGroup != 0 && values.size() <= UINT32_MAX) {
      const Group& group = groups_.back();
      const auto end = static_cast<std::uint32_t>(values.size());
      if (group.wide == kNarrow && end - group.first <= UINT8_MAX) {
        ends_.push_back(static_cast<std::uint8_t>(end - group.first));
        previousEnd_ = end;
        ++lines_;
        return;
      }
    }
    endLineInGeneral();
  }

  friend bool operator==(const ClueStore&, const ClueStore&) = default;

 private:
  static constexpr std::size_t kGroup = 16;
  static constexpr std::uint32_t kNarrow = UINT32_MAX;
  struct Group {
    std::uint32_t first;  // the index in `values` of the group's first entry
    std::uint32_t wide;   // where the group's ends start in wideEnds_, or kNarrow
    friend bool operator==(const Group&, const Group&) = default;
  };

  void endLineInGeneral() {
    if (values.size() > UINT32_MAX) throw std::bad_alloc();
    const auto end = static_cast<std::uint32_t>(values.size());
    const std::size_t inGroup = lines_ % kGroup;
    if (inGroup == 0) groups_.push_back({previousEnd_, kNarrow});
    Group& group = groups_.back();
    if (group.wide == kNarrow && end - group.first > UINT8_MAX) {
      // The group's lines so far move to 32-bit ends.
      if (wideEnds_.size() > UINT32_MAX - kGroup) throw std::bad_alloc();
      group.wide = static_cast<std::uint32_t>(wideEnds_.size());
      for (std::size_t earlier = lines_ - inGroup; earlier < lines_; ++earlier) {
        wideEnds_.push_back(group.first + ends_[earlier]);
      }
    }
    if (group.wide == kNarrow) {
      ends_.push_back(static_cast<std::uint8_t>(end - group.first));
    } else {
      ends_.push_back(0);
      wideEnds_.push_back(end);
    }
    previousEnd_ = end;
    ++lines_;
  }

  GrowingArray<std::uint8_t> ends_;  // per line: its end, counted from its group's first entry
  GrowingArray<Group> groups_;
  GrowingArray<std::uint32_t> wideEnds_;
  std::uint32_t previousEnd_ = 0;
  std::size_t lines_ = 0;
};

}  // namespace nonogram::detail
