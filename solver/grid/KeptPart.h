// What the grid kept as cells remembers of a long line between solves: open part and reach.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/grid/LineFlags.h"
#include "solver/line/Placement.h"

namespace nonogram {

// The part of a line that its decided ends leave open (an OpenPart: outside it, the
// cells hold exactly the runs outside it), and the cells its runs leave to spare, in 32 bits a
// field: 20 bytes a line.
struct KeptPart {
  static constexpr std::uint32_t kUnknownSlack = std::numeric_limits<std::uint32_t>::max();

  std::uint32_t begin;
  std::uint32_t end;
  std::uint32_t firstRun;
  std::uint32_t lastRun;
  // The cells its runs leave to spare, once a solve has found them to fit (kUnknownSlack
  // before, or when more than 32 bits would count).
  std::uint32_t slack;

  OpenPart middle() const { return {begin, end, firstRun, lastRun}; }

  // Narrows the part to the part `open` of it that a solve left open, whose runs leave `spare`
  // cells to spare (a value that wrapped around below zero, or does not fit in 32 bits, is
  // kept as unknown).
  void narrow(const OpenPart& open, std::uint64_t spare) {
    *this = {static_cast<std::uint32_t>(begin + open.begin),
             static_cast<std::uint32_t>(begin + open.end),
             static_cast<std::uint32_t>(firstRun + open.firstRun),
             static_cast<std::uint32_t>(firstRun + open.lastRun),
             spare < kUnknownSlack ? static_cast<std::uint32_t>(spare) : kUnknownSlack};
  }
};

static_assert(sizeof(KeptPart) == 20);

// The kept parts of a direction's lines: one for every line when they are long enough to gain
// from it and short enough to count in 32 bits, none otherwise (a line is then open from end to
// end whenever it is solved).
class KeptParts {
 public:
  KeptParts(const Clues& definitions, Index length) {
    if (length < tuning::kKeepOpenFrom || length > std::numeric_limits<std::uint32_t>::max()) {
      return;
    }
    parts_.reserve(definitions.size());
    for (Index line = 0; line < definitions.size(); ++line) {
      parts_.push_back({0, static_cast<std::uint32_t>(length), 0,
                        static_cast<std::uint32_t>(definitions[line].size()),
                        KeptPart::kUnknownSlack});
    }
  }

  bool empty() const { return parts_.empty(); }
  KeptPart& operator[](Index line) { return parts_[line]; }
  const KeptPart& operator[](Index line) const { return parts_[line]; }
  // Line `line`'s part, or null when the direction keeps none.
  KeptPart* find(Index line) { return parts_.empty() ? nullptr : &parts_[line]; }

 private:
  std::vector<KeptPart> parts_;
};

// The part that `kept` holds, or the whole line of `length` cells and its `runs` runs when it is
// null.
inline OpenPart openPart(const KeptPart* kept, Index length, Index runs) {
  return kept ? kept->middle() : OpenPart{0, length, 0, runs};
}

// Narrows `kept`, if any, as KeptPart::narrow.
inline void narrow(KeptPart* kept, const OpenPart& open, std::uint64_t spare) {
  if (kept) kept->narrow(open, spare);
}

// The lines of a direction that solve by their ends alone.
struct EndsAlone {
  // `takes` tells that the direction's lines are long enough to take their ends alone.
  EndsAlone(Index count, bool takes)
      : first(count, false), only(count, false), reachShift(takes ? count : 0, 0) {}
  LineFlags first;  // lines whose next solve tries their ends alone
  LineFlags only;   // lines whose last solve took only their ends
  // How far from its ends each line's solves of its ends reach: the grid's reach shifted left
  // by this.
  std::vector<std::uint8_t> reachShift;

  // Flags in `flags`, for a whole solve, the first line whose last solve took only its ends;
  // returns whether there was one.
  bool flagFirstForWhole(LineFlags& flags) { return only.moveFirstTo(flags, first); }
};

}  // namespace nonogram
