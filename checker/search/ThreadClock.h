// A clock of the processor time the calling thread has used, so that a puzzle's time limit
// counts its own work and not the time other threads or programs hold the processor.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace checker {

// Meets the standard's Clock requirements. Its time points compare only within one thread:
// each thread's clock starts at its own zero. Where the system cannot tell a thread's
// processor time, it is std::chrono::steady_clock's time.
// NOLINTBEGIN(readability-identifier-naming): the names the standard's Clock requires.
struct ThreadClock {
  using rep = std::int64_t;
  using period = std::nano;
  using duration = std::chrono::duration<rep, period>;
  using time_point = std::chrono::time_point<ThreadClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept;
};
// NOLINTEND(readability-identifier-naming)

// Set (by a signal handler, say) to make every running check stop at its next look at the
// clock; read by the searches and the line logic of checkPuzzle. Lock-free, hence safe to set
// from a signal handler.
inline std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace checker
