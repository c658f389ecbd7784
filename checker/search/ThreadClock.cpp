// The processor time of the calling thread, from each system's own call.
#include "checker/search/ThreadClock.h"

#include <ctime>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#endif

namespace checker {

ThreadClock::time_point ThreadClock::now() noexcept {
#if defined(_WIN32)
  FILETIME creation{};
  FILETIME exit{};
  FILETIME kernel{};
  FILETIME user{};
  if (GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user) != 0) {
    const auto ticks = [](const FILETIME& time) {
      return (static_cast<std::int64_t>(time.dwHighDateTime) << 32) |
             static_cast<std::int64_t>(time.dwLowDateTime);
    };
    // FILETIME counts 100 ns ticks.
    return time_point(duration((ticks(kernel) + ticks(user)) * 100));
  }
#elif defined(CLOCK_THREAD_CPUTIME_ID)
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) {
    return time_point(duration(static_cast<rep>(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
  }
#endif
  return time_point(
      std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

}  // namespace checker
