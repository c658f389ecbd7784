// The processor time of the calling thread, from each system's own call, read rarely.
#include "checker/search/ThreadClock.h"

#include <algorithm>
#include <ctime>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#endif

namespace checker {

namespace {

// The system's count of the calling thread's processor time: a system call on most systems
// (about 1.5 us here, against some 20 ns for the steady clock).
ThreadClock::duration systemThreadTime() noexcept {
  using Duration = ThreadClock::duration;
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
    return Duration((ticks(kernel) + ticks(user)) * 100);
  }
#elif defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)  // a browser tells none
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) {
    return Duration(static_cast<ThreadClock::rep>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
  }
#endif
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

// A thread uses at most as much processor time as passes on the steady clock, so between two
// readings of the system's count the steady clock bounds it from above: the clock reads the
// system's count once every kReading of steady time, and in between adds the steady time since
// to the last count. It runs ahead by at most kReading, never behind, and never goes back.
constexpr std::chrono::milliseconds kReading{1};

struct Reading {
  std::chrono::steady_clock::time_point steady;
  ThreadClock::duration count{};  // the system's count at `steady`
  ThreadClock::duration shown{};  // the latest time now() gave
  bool taken = false;
};
thread_local Reading reading;

}  // namespace

ThreadClock::time_point ThreadClock::now() noexcept {
  const auto steady = std::chrono::steady_clock::now();
  if (!reading.taken || steady - reading.steady >= kReading) {
    reading.count = systemThreadTime();
    reading.steady = steady;
    reading.taken = true;
    reading.shown = std::max(reading.shown, reading.count);
  } else {
    reading.shown =
        std::max(reading.shown,
                 reading.count + std::chrono::duration_cast<duration>(steady - reading.steady));
  }
  return time_point(reading.shown);
}

}  // namespace checker
