// Reading puzzle files and checking them on a pool of threads.
#include "checker/Batch.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

#include "checker/Formats.h"

namespace checker {

namespace {

// Processor time of the calling thread, where the system tells it; else the clock's time.
double threadSeconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) {
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
#endif
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The bytes of a file, or of standard input for "-"; throws FormatError when unreadable.
std::string readFile(const std::string& file) {
  if (file == kStandardInput) {
    std::ostringstream text;
    text << std::cin.rdbuf();
    if (std::cin.bad()) throw FormatError("cannot read standard input");
    return text.str();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FormatError("cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file leaves the stream's failbit set; only a hard error sets badbit.
  if (in.bad()) throw FormatError("cannot read the file");
  return text.str();
}

}  // namespace

Outcome checkText(const std::string& file, const std::string& text,
                  std::chrono::duration<double> timeout) {
  Outcome outcome;
  outcome.file = file;
  try {
    outcome.puzzle = readPuzzle(text, file == kStandardInput ? std::string() : file);
    const auto start = Clock::now();
    const double cpuStart = threadSeconds();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(timeout);
    outcome.result = checkPuzzle(outcome.puzzle->rows, outcome.puzzle->cols, deadline);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.cpuSeconds = threadSeconds() - cpuStart;
  } catch (const FormatError& failure) {
    outcome.puzzle.reset();
    outcome.error = failure.what();
  } catch (const std::bad_alloc&) {
    outcome.puzzle.reset();
    outcome.error = "out of memory";
  }
  return outcome;
}

Outcome checkFile(const std::string& file, std::chrono::duration<double> timeout) {
  std::string text;
  try {
    text = readFile(file);
  } catch (const FormatError& failure) {
    Outcome outcome;
    outcome.file = file;
    outcome.error = failure.what();
    return outcome;
  }
  return checkText(file, text, timeout);
}

void checkFiles(const std::vector<std::string>& files, unsigned threads,
                std::chrono::duration<double> timeout,
                const std::function<void(std::size_t, Outcome&&)>& done,
                const std::function<void(std::size_t)>& progress) {
  std::vector<std::optional<Outcome>> outcomes(files.size());
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t finishedCount = 0;
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (;;) {
      const std::size_t index = next++;
      if (index >= files.size()) return;
      Outcome outcome = checkFile(files[index], timeout);
      {
        const std::lock_guard lock(mutex);
        outcomes[index] = std::move(outcome);
        ++finishedCount;
      }
      finished.notify_one();
    }
  };
  threads = std::max(1U, std::min<unsigned>(threads, static_cast<unsigned>(files.size())));
  // Joined on every way out, as std::jthread would be (libc++ 14 has no std::jthread).
  std::vector<std::thread> pool;
  struct JoinAll {
    std::vector<std::thread>& threads;
    ~JoinAll() {
      for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
      }
    }
  } joinAll{pool};
  pool.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);

  std::size_t reported = 0;
  std::size_t progressShown = 0;
  while (reported < files.size()) {
    std::unique_lock lock(mutex);
    finished.wait(lock,
                  [&] { return finishedCount != progressShown || outcomes[reported].has_value(); });
    const std::size_t count = finishedCount;
    std::vector<Outcome> ready;
    while (reported + ready.size() < files.size() && outcomes[reported + ready.size()]) {
      ready.push_back(std::move(*outcomes[reported + ready.size()]));
    }
    for (std::size_t i = 0; i < ready.size(); ++i) outcomes[reported + i].reset();
    lock.unlock();
    if (count != progressShown) {
      progressShown = count;
      if (progress) progress(count);
    }
    for (Outcome& outcome : ready) done(reported++, std::move(outcome));
  }
}

}  // namespace checker
