// A plain dynamic program for line logic, one flag per state, O(k * slack + n) time: the
// reference for lines too long to enumerate.
#include <algorithm>
#include <cassert>
#include <cstdint>

#include "reference/Solvers.h"

namespace reference {

using nonogram::Index;
using nonogram::NoSolution;

// How it works
// ------------
// Give the line one extra cell at its end, n, that is always White, and let every run own the
// White cell that follows it. A completion is then a walk through the n + 1 cells that, for each
// run j in order, takes some White "filler" cells and then the run's a_j Black cells plus its
// separator. Run j can start no earlier than lo_j = sum over t < j of (a_t + 1), and the whole
// walk has slack = n + 1 - sum of (a_t + 1) cells to spare, so run j starts at lo_j + d with d in
// [0, slack]. In these coordinates, "runs 0..j-1 are placed and the walk stands at lo_j + d" is a
// state (j, d), and placing run j at d leads to the state (j + 1, d): no shift is needed.
//
//   reachFore(j, d): the cells before lo_j + d can hold runs 0..j-1 (forward pass);
//   reachBack(j, d): the cells from lo_j + d on can hold runs j..k-1 (backward pass).
//
// A placement of run j at d is possible when reachFore(j, d), reachBack(j + 1, d) and the
// cells allow it (no White under the run, no Black on its separator). Its cells can be Black,
// its separator White. A filler at state (j, d) is possible when reachFore(j, d), the cell
// lo_j + d is not Black, and reachBack(j, d + 1); that cell can be White. A cell is decided
// when only one of the two colours is possible for it.
//
// Example: definition [3] on UUUUU. n = 5, slack = 6 - 4 = 2, lo_0 = 0. Run 0 can start at
// d = 0, 1, 2 (every state is reachable, nothing is decided yet): it covers cells 0-2, 1-3 or
// 2-4, so every cell can be Black; cells 0 and 1 can be fillers, cells 3 and 4 separators or
// fillers after the run, so all but cell 2 can be White. Result: UUBUU.

namespace {

struct Flags {
  std::uint8_t* data;
  Index width;
  std::uint8_t* row(Index j) const { return data + j * width; }
};

}  // namespace

Line solveLineByStates(std::span<const std::int32_t> definition, std::span<const Cell> line) {
  Line out(line.size());
  struct {
    std::vector<std::uint8_t> reachBack, reachFore;
    std::vector<Index> whitesBefore, blackCover;
    std::vector<std::uint8_t> canWhite;
  } scratch;
  const Index n = line.size();
  const Index k = definition.size();

  // An empty definition allows only the all-White line.
  if (k == 0) {
    if (std::find(line.begin(), line.end(), Cell::Black) != line.end()) throw NoSolution();
    std::fill(out.begin(), out.end(), Cell::White);
    return out;
  }

  // The entries plus one separator between neighbours must fit; sums are 64-bit so that
  // entries near 2^31 cannot overflow.
  std::uint64_t needed = k - 1;
  for (const std::int32_t entry : definition) {
    if (entry <= 0) throw NoSolution();
    needed += static_cast<std::uint64_t>(entry);
    if (needed > n) throw NoSolution();
  }
  const Index slack = n - static_cast<Index>(needed);  // spare cells, so d in [0, slack]
  const Index width = slack + 1;

  // whitesBefore[i]: White cells among the first i cells. The extra cell n is never Black.
  auto& whitesBefore = scratch.whitesBefore;
  whitesBefore.resize(n + 1);
  whitesBefore[0] = 0;
  for (Index i = 0; i < n; ++i) {
    whitesBefore[i + 1] = whitesBefore[i] + (line[i] == Cell::White ? 1 : 0);
  }
  const auto mayBeWhite = [&](Index cell) { return cell == n || line[cell] != Cell::Black; };
  // Run j at start s: no White under it, no Black on its separator.
  const auto fits = [&](Index s, Index length) {
    return whitesBefore[s + length] == whitesBefore[s] && mayBeWhite(s + length);
  };

  // Backward pass, all rows kept: reachBack(j, d) for j in [0, k], d in [0, slack].
  scratch.reachBack.resize((k + 1) * width);
  const Flags back{scratch.reachBack.data(), width};
  {
    const Index loK = n + 1 - slack;
    std::uint8_t* rowK = back.row(k);
    rowK[slack] = 1;  // nothing left after the last run's latest end
    bool ok = true;
    for (Index d = slack; d-- > 0;) {
      ok = ok && mayBeWhite(loK + d);
      rowK[d] = ok;
    }
  }
  Index lo = n + 1 - slack;  // lo_j, walking j downwards
  for (Index j = k; j-- > 0;) {
    const Index length = static_cast<Index>(definition[j]);
    lo -= length + 1;
    std::uint8_t* row = back.row(j);
    const std::uint8_t* next = back.row(j + 1);
    bool reach = false;  // reachBack(j, d + 1)
    for (Index d = width; d-- > 0;) {
      reach = (next[d] && fits(lo + d, length)) || (reach && mayBeWhite(lo + d));
      row[d] = reach;
    }
  }
  assert(lo == 0);
  if (!back.row(0)[0]) throw NoSolution();

  // Forward pass, two rows at a time, marking what each possible placement and filler allows.
  // blackCover[s] is the furthest end of a possible run starting at s (0 when none).
  auto& blackCover = scratch.blackCover;
  blackCover.assign(n + 1, 0);
  auto& canWhite = scratch.canWhite;
  canWhite.assign(n + 1, 0);
  scratch.reachFore.resize(2 * width);
  std::uint8_t* fore = scratch.reachFore.data();
  std::uint8_t* foreNext = fore + width;
  {
    bool ok = true;
    for (Index d = 0; d < width; ++d) {
      fore[d] = ok;
      ok = ok && mayBeWhite(d);
    }
  }
  lo = 0;
  for (Index j = 0;; ++j) {
    const std::uint8_t* backHere = back.row(j);
    for (Index d = 0; d + 1 < width; ++d) {
      if (fore[d] && backHere[d + 1] && mayBeWhite(lo + d)) canWhite[lo + d] = 1;
    }
    if (j == k) break;
    const Index length = static_cast<Index>(definition[j]);
    const Index loNext = lo + length + 1;
    const std::uint8_t* backNext = back.row(j + 1);
    bool reach = false;  // reachFore(j + 1, d - 1)
    for (Index d = 0; d < width; ++d) {
      const bool placed = fore[d] && fits(lo + d, length);
      if (placed && backNext[d]) {
        const Index start = lo + d;
        blackCover[start] = std::max(blackCover[start], start + length);
        canWhite[start + length] = 1;
      }
      reach = placed || (reach && d > 0 && mayBeWhite(loNext + d - 1));
      foreNext[d] = reach;
    }
    std::swap(fore, foreNext);
    lo = loNext;
  }

  // A cell is decided when only one colour remains possible for it.
  Index coveredUntil = 0;
  for (Index i = 0; i < n; ++i) {
    coveredUntil = std::max(coveredUntil, blackCover[i]);
    const Cell given = line[i];
    if (given != Cell::Unknown) {
      out[i] = given;
      continue;
    }
    const bool black = i < coveredUntil;
    const bool white = canWhite[i] != 0;
    if (!black && !white) throw NoSolution();
    out[i] = black && white ? Cell::Unknown : (black ? Cell::Black : Cell::White);
  }
  return out;
}

}  // namespace reference
