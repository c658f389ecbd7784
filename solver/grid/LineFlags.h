// One flag per line of a grid's direction: the lines that the passes are to solve again.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/bits/WordSet.h"

namespace nonogram {

// One flag per line, 64 to a word, so that a pass skips a clean stretch of lines a word at a
// time and a long grid's flags stay small.
class LineFlags {
  using Word = wordset::Word;
  static constexpr Index kWordBits = wordset::kWordBits;

 public:
  // All `count` lines flagged, or none.
  LineFlags(Index count, bool all) : count_(count), words_((count + kWordBits - 1) / kWordBits) {
    if (all) setAll();
  }

  void setAll() {
    std::fill(words_.begin(), words_.end(), ~Word{0});
    if (count_ % kWordBits != 0) words_.back() = (Word{1} << (count_ % kWordBits)) - 1;
  }

  void set(Index line) { words_[line / kWordBits] |= Word{1} << (line % kWordBits); }
  void clear(Index line) { words_[line / kWordBits] &= ~(Word{1} << (line % kWordBits)); }
  bool has(Index line) const {
    return ((words_[line / kWordBits] >> (line % kWordBits)) & 1U) != 0;
  }
  // Flags the lines [first, end).
  void setRange(Index first, Index end) { wordset::fillRange(words_.data(), first, end); }
  // Flags line 64 * w + i for every bit i of `mask`, which holds only lines.
  void setWord(Index w, Word mask) { words_[w] |= mask; }
  // Flags line first + i for every bit i of the 16-bit `mask`.
  void setSixteen(Index first, Word mask) {
    const Index shift = first % kWordBits;
    words_[first / kWordBits] |= mask << shift;
    if (shift > kWordBits - 16) words_[first / kWordBits + 1] |= mask >> (kWordBits - shift);
  }

  // The flags of lines 64 * w to 64 * w + 63, bit i for line 64 * w + i, cleared.
  Index words() const { return words_.size(); }
  // The bits of word w that stand for lines.
  Word linesIn(Index w) const {
    return w + 1 < words_.size() || count_ % kWordBits == 0 ? ~Word{0}
                                                            : (Word{1} << (count_ % kWordBits)) - 1;
  }
  Word take(Index w) { return std::exchange(words_[w], 0); }

  // Moves the first flag to `to` and clears it in `cleared` too; returns whether there was one.
  bool moveFirstTo(LineFlags& to, LineFlags& cleared) {
    for (Index w = 0; w < words_.size(); ++w) {
      if (words_[w] == 0) continue;
      const Word first = words_[w] & (~words_[w] + 1);
      words_[w] &= ~first;
      to.words_[w] |= first;
      cleared.words_[w] &= ~first;
      return true;
    }
    return false;
  }

  // Calls visit(line) for every line flagged, in order, clearing each flag first. `visit` must
  // not set flags of this set: a row solve flags columns, a column solve rows.
  template <typename Visit>
  void drain(Visit visit) {
    for (Index w = 0; w < words_.size(); ++w) {
      Word word = words_[w];
      if (word == 0) continue;
      words_[w] = 0;
      while (word != 0) {
        visit(w * kWordBits + static_cast<Index>(std::countr_zero(word)));
        word &= word - 1;
      }
    }
  }

 private:
  Index count_;
  std::vector<Word> words_;
};

}  // namespace nonogram
