// The nonogram solver: the cell model, line logic for one line, and the iteration over a grid.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace nonogram {

// The state of one cell. The order of the values is part of the model.
enum class Cell : std::uint8_t { Unknown, Black, White };

// The cells of one row (left to right) or one column (top to bottom).
using Line = std::vector<Cell>;

// The run lengths of Black cells that one line must show, from the line's start. An empty
// definition means a line with no Black cell; entries of 0 or less match no line.
using LineDefinition = std::vector<std::int32_t>;

// One index type for cells.
using Index = std::size_t;

// A grid: its dimensions and its cells, row by row.
struct Grid {
  Index rows = 0;
  Index cols = 0;
  std::vector<Cell> cells;  // rows * cols cells, row-major

  Grid() = default;
  Grid(Index rowCount, Index colCount, Cell fill = Cell::Unknown)
      : rows(rowCount), cols(colCount), cells(rowCount * colCount, fill) {}

  Index index(Index row, Index col) const { return row * cols + col; }
  Cell at(Index row, Index col) const { return cells[index(row, col)]; }
  std::span<const Cell> row(Index r) const { return {cells.data() + r * cols, cols}; }
  std::span<Cell> row(Index r) { return {cells.data() + r * cols, cols}; }

  friend bool operator==(const Grid&, const Grid&) = default;
};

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
struct Clues {
  GrowingArray<std::int32_t> values;

  Clues() = default;
  explicit Clues(std::span<const LineDefinition> definitions) {
    for (const LineDefinition& definition : definitions) {
      values.append(definition.data(), definition.data() + definition.size());
      endLine();
    }
  }

  Index size() const { return lines_; }
  std::span<const std::int32_t> operator[](Index line) const {
    const Group& group = groups_[line / kGroup];
    const Index inGroup = line % kGroup;
    Index begin = group.first;
    Index end = 0;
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

  friend bool operator==(const Clues&, const Clues&) = default;

 private:
  static constexpr Index kGroup = 16;
  static constexpr std::uint32_t kNarrow = UINT32_MAX;
  struct Group {
    std::uint32_t first;  // the index in `values` of the group's first entry
    std::uint32_t wide;   // where the group's ends start in wideEnds_, or kNarrow
    friend bool operator==(const Group&, const Group&) = default;
  };

  void endLineInGeneral() {
    if (values.size() > UINT32_MAX) throw std::bad_alloc();
    const auto end = static_cast<std::uint32_t>(values.size());
    const Index inGroup = lines_ % kGroup;
    if (inGroup == 0) groups_.push_back({previousEnd_, kNarrow});
    Group& group = groups_.back();
    if (group.wide == kNarrow && end - group.first > UINT8_MAX) {
      // The group's lines so far move to 32-bit ends.
      if (wideEnds_.size() > UINT32_MAX - kGroup) throw std::bad_alloc();
      group.wide = static_cast<std::uint32_t>(wideEnds_.size());
      for (Index earlier = lines_ - inGroup; earlier < lines_; ++earlier) {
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
  Index lines_ = 0;
};

// The failure raised when a line has no completion matching its definition.
class NoSolution : public std::runtime_error {
 public:
  NoSolution() : std::runtime_error("Line has no possible solution") {}
};

// --- Fast line logic ---

// Called by the solvers before each line and now and then inside a long line solve; it may
// throw to abandon the solve.
using Checkpoint = std::function<void()>;

// Scratch space for solveLine, owned by the caller and reused so that a call allocates
// nothing once the buffer has grown to the largest line seen.
struct LineScratch {
  std::vector<std::uint64_t> words;   // bit sets over the places of each run
  std::vector<Index> starts;          // the leftmost and rightmost start of each run
  std::vector<std::uint64_t> planes;  // the line's White and Black cells as bit sets
  std::vector<Index> windows;         // the words each run's places span, and their blocks
};

// Decides every Unknown cell of `line` on which all completions matching `definition` agree
// and writes the line so decided to `out` (same length as `line`; may be the same memory).
// Decided cells are kept. Throws NoSolution when no completion matches, and
// std::invalid_argument when `out` is not as long as `line`.
// For n cells and k entries: a line without decided cells costs about n / 8 + k word
// operations (its runs packed to either end decide it). Otherwise a line whose runs' places fit
// in one word (fewer than 64 cells of slack), or in up to four on a line of at most 512 cells,
// costs about k * log2(longest entry) word operations a word; a longer one is bounded first, at
// about n / 8 + k, and each stretch that the bounds leave with decided cells costs about
// (r / 64 + k') * log2(longest entry) more, for its k' entries and the sum r of the widths of
// their ranges of starts.
void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch);

// The same, calling `checkpoint` (when it is set) every few hundred microseconds of work.
void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint);

// Convenience form returning a new line.
Line solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line);

// --- The grid ---

// How far a grid solve has come, kept up to date by the solver for its checkpoint to read: a
// caller that wants to show progress passes one and reads it whenever the checkpoint runs.
struct Progress {
  std::uint64_t linesSolved = 0;  // line solves finished so far
  Index cellsDecided = 0;         // cells of the grid that are Black or White
  Index cells = 0;                // all cells of the grid
};

// Deduces every cell that line logic decides, starting from `grid` (rowDefs.size() rows of
// colDefs.size() cells), and returns the fixpoint of alternating row and column passes.
// Throws NoSolution when some row or column has no matching completion on the way, and
// std::invalid_argument when the grid's shape is not rowDefs.size() rows of colDefs.size() cells.
Grid solveGrid(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
               Grid grid, const Checkpoint& checkpoint = {});

// `progress`, when given, is updated before each checkpoint and once more at the end.
Grid solveGrid(const Clues& rowDefs, const Clues& colDefs, Grid grid,
               const Checkpoint& checkpoint = {}, Progress* progress = nullptr);

// solveGrid from the grid of all Unknown cells.
Grid solvePuzzle(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
                 const Checkpoint& checkpoint = {});
Grid solvePuzzle(const Clues& rowDefs, const Clues& colDefs, const Checkpoint& checkpoint = {},
                 Progress* progress = nullptr);

}  // namespace nonogram
