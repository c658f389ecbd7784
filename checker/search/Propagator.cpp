// The working grid of a search and line logic on it, through the cache of line results.
#include "checker/search/Propagator.h"

#include <algorithm>

#include "solver/line/LineSolver.h"
#include "solver/line/OpenPart.h"
#include "solver/line/Placement.h"

namespace checker::search {

using nonogram::Cell;
using nonogram::Index;

Propagator::Propagator(const SearchStart& start)
    : rowClues_(start.rows),
      colClues_(start.cols),
      rows_(start.rows.size()),
      cols_(start.cols.size()),
      grid_(start.grid),
      queued_(rows_ + cols_, 0),
      queue_(rows_ + cols_),
      deadline_(start.deadline),
      stop_(start.stop),
      cache_(start.cache),
      in_(std::max(rows_, cols_)),
      out_(std::max(rows_, cols_)) {
  constexpr Index kWord = 64;
  masks_ = rows_ <= kWord && cols_ <= kWord;
  if (masks_) {
    black_.assign(rows_ + cols_, 0);
    white_.assign(rows_ + cols_, 0);
    for (Index cell = 0; cell < rows_ * cols_; ++cell) {
      if (grid_.cells[cell] != Cell::Unknown) mark(cell, grid_.cells[cell]);
    }
  }
  startUndecided_ =
      static_cast<Index>(std::count(grid_.cells.begin(), grid_.cells.end(), Cell::Unknown));
}

void Propagator::mark(Index cell, Cell value) {
  const Index r = cell / cols_;
  const Index c = cell % cols_;
  if (value == Cell::Unknown) {
    black_[r] &= ~(std::uint64_t{1} << c);
    white_[r] &= ~(std::uint64_t{1} << c);
    black_[rows_ + c] &= ~(std::uint64_t{1} << r);
    white_[rows_ + c] &= ~(std::uint64_t{1} << r);
  } else {
    auto& sets = value == Cell::Black ? black_ : white_;
    sets[r] |= std::uint64_t{1} << c;
    sets[rows_ + c] |= std::uint64_t{1} << r;
  }
}

bool Propagator::solveLineInto(std::span<const std::int32_t> clue, std::span<const Cell> in,
                               std::span<Cell> out) {
  return nonogram::solveLineCells(clue, in, out, scratch_) == nonogram::LineStatus::Solved;
}

bool Propagator::solveMasks(Index line, std::uint64_t black, std::uint64_t white,
                            std::uint64_t& outBlack, std::uint64_t& outWhite) {
  const auto key = static_cast<std::uint32_t>(line);
  LineCache::Entry* entry = &cache_.slot(key, black, white);
  bool failed = entry->failed;
  outBlack = entry->outBlack;
  outWhite = entry->outWhite;
  if (LineCache::hit(*entry, key, black, white)) return !failed;
  const std::span<const std::int32_t> clue = clueOf(line);
  const Index length = line < rows_ ? cols_ : rows_;
  outBlack = outWhite = 0;
  // The line solve on bit sets takes entries of at least 1 that fit the line; any other clue
  // has no completion.
  const nonogram::placement::Packed packed = nonogram::placement::packed(clue);
  failed = !nonogram::placement::runsFit(packed, length);
  if (!failed) {
    // The line's words, each with the spare word the solve reads past a line.
    const std::uint64_t blackWords[2] = {black, 0};
    const std::uint64_t whiteWords[2] = {white, 0};
    std::uint64_t decidedBlack[2] = {};
    std::uint64_t decidedWhite[2] = {};
    nonogram::OpenPart part{0, length, 0, clue.size()};
    failed =
        nonogram::solveLinePlanes(clue, blackWords, whiteWords, part, decidedBlack, decidedWhite,
                                  scratch_, cells_) == nonogram::LineStatus::NoCompletion;
    if (!failed) {
      outBlack = black | decidedBlack[0];
      outWhite = white | decidedWhite[0];
    }
  }
  entry->failed = failed;
  entry->outBlack = outBlack;
  entry->outWhite = outWhite;
  LineCache::store(*entry, key, black, white);
  cache_.missed();  // may move the entries: `entry` is not used after this
  return !failed;
}

}  // namespace checker::search
