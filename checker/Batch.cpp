// Reading puzzle files and checking their puzzles on a pool of threads.
#include "checker/Batch.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace checker {

namespace {

// The error of a puzzle that memory ran out on, in its reading or its check; an entry that
// carries it from the reading is counted as out of memory, not as unreadable.
constexpr const char* kOutOfMemory = "out of memory";

// The system's text for `error`; errno 0 (a library that failed without saying why) is plain
// "unknown error".
std::string systemMessage(int error) {
  return error == 0 ? std::string("unknown error") : std::generic_category().message(error);
}

// The entries of `file` as `format` (standard input: the console format unless told); a file
// that cannot be read is one entry with the reason.
std::vector<Entry> readEntries(const std::string& file, std::optional<Format> format) {
  std::vector<Entry> entries;
  try {
    const bool standardInput = file == kStandardInput;
    const std::string text = readFile(file);
    entries = readPuzzles(text, standardInput ? std::string_view() : std::string_view(file),
                          standardInput ? format.value_or(Format::Console) : format);
  } catch (const FormatError& failure) {
    entries.assign(1, Entry{});
    entries.back().error = failure.what();
  }
  return entries;
}

// The check of a colour puzzle, and what the explanation can say of one: no grade, no steps,
// no hints and no suggestions.
void checkColours(Outcome& outcome, const explain::Request& request, Clock::time_point deadline) {
  const ColourClues& clues = *outcome.puzzle->colour;
  outcome.colour = checkColourPuzzle(clues.rows, clues.cols, deadline);
  outcome.result.verdict = outcome.colour->verdict;
  outcome.result.nodes = outcome.colour->nodes;
  outcome.result.failedLine = outcome.colour->failedLine;
  outcome.explanation.rows = clues.rows.size();
  outcome.explanation.cols = clues.cols.size();
  if (request.from) {
    outcome.explanation.hinted = true;
    outcome.explanation.noHint = "hints are not available for colour puzzles";
  }
  if (request.steps || request.suggest != 0) {
    outcome.unavailable = std::string(request.steps ? "steps" : "") +
                          (request.steps && request.suggest != 0 ? " and " : "") +
                          (request.suggest != 0 ? "suggestions" : "") +
                          " are not available for colour puzzles";
  }
}

}  // namespace

std::string readFile(const std::string& file, std::size_t maxBytes) {
  std::string text;
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  const auto tooLarge = [maxBytes] {
    return FormatError("the file is larger than " + std::to_string(maxBytes) + " bytes");
  };
  if (file == kStandardInput) {
    // Of a size not known beforehand: in chunks, the string growing as it must.
    std::streamsize got = 0;
    do {
      const std::size_t size = text.size();
      if (size > maxBytes) throw tooLarge();
      text.resize(size + kChunk);
      got = std::cin.rdbuf()->sgetn(text.data() + size, static_cast<std::streamsize>(kChunk));
      text.resize(size + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    } while (got > 0);
    if (text.size() > maxBytes) throw tooLarge();
    return text;
  }
  std::error_code code;
  if (std::filesystem::is_directory(file, code)) throw FormatError("is a directory");
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FormatError("cannot open: " + systemMessage(errno));
  // Read into a string of the file's size, so that the peak is the text once; a file that
  // grows meanwhile, or whose size the system does not tell, is read on in chunks.
  const std::uintmax_t size = std::filesystem::file_size(file, code);
  if (!code && size > maxBytes) throw tooLarge();
  std::size_t length = 0;
  if (!code) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    length = static_cast<std::size_t>(in.gcount());
  }
  // Growing the string would copy it: only when the file goes on past its size.
  while (length == text.size() && in && in.peek() != std::ifstream::traits_type::eof()) {
    if (length > maxBytes) throw tooLarge();
    text.resize(length + kChunk);
    in.read(text.data() + length, static_cast<std::streamsize>(kChunk));
    length += static_cast<std::size_t>(in.gcount());
  }
  if (length > maxBytes) throw tooLarge();
  text.resize(length);
  // The end of the file sets failbit and eofbit; only a failure to read sets badbit.
  if (in.bad()) throw FormatError("cannot read: " + systemMessage(errno));
  return text;
}

Outcome checkEntry(const std::string& file, Entry&& entry, Clock::duration timeout,
                   const explain::Request& request, unsigned threads) {
  Outcome outcome;
  outcome.file = entry.label.rfind('#', 0) == 0 ? file + entry.label : file;
  outcome.error = std::move(entry.error);
  if (!entry.puzzle) {
    outcome.outOfMemory = outcome.error == kOutOfMemory;
    return outcome;
  }
  outcome.puzzle = std::move(entry.puzzle);
  try {
    const auto start = std::chrono::steady_clock::now();
    const Clock::time_point cpuStart = Clock::now();
    const auto limitFrom = [timeout](Clock::time_point start) {
      return timeout == kNoTimeLimit ? Clock::time_point::max() : start + timeout;
    };
    const Clock::time_point deadline = limitFrom(cpuStart);
    const bool colour = outcome.puzzle->colour.has_value();
    if (colour) {
      checkColours(outcome, request, deadline);
    } else {
      CheckOptions options;
      options.threads = threads;
      outcome.result = checkPuzzle(outcome.puzzle->rows, outcome.puzzle->cols, deadline, options);
      outcome.explanation =
          explain::explainPuzzle(*outcome.puzzle, outcome.result, request, limitFrom(Clock::now()));
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Clock::time_point cpuEnd = Clock::now();
    outcome.cpuSeconds = std::chrono::duration<double>(cpuEnd - cpuStart).count();
    outcome.interrupted =
        outcome.result.verdict == Verdict::Timeout && cpuEnd < deadline && stopRequested.load();
    if (request.suggest != 0 && !colour) {
      outcome.suggestions = explain::suggestEdits(*outcome.puzzle, outcome.result, request.suggest,
                                                  deadline, cpuEnd - cpuStart);
    }
  } catch (const std::bad_alloc&) {
    outcome.result = CheckResult{};
    outcome.outOfMemory = true;
    outcome.error = kOutOfMemory;
  }
  return outcome;
}

std::vector<Outcome> checkText(const std::string& file, std::string_view text,
                               Clock::duration timeout, std::optional<Format> format) {
  std::vector<Outcome> outcomes;
  for (Entry& entry : readPuzzles(text, file == kStandardInput ? "" : file, format)) {
    outcomes.push_back(checkEntry(file, std::move(entry), timeout));
  }
  return outcomes;
}

namespace {

// The shared state of a batch: the files, read as threads need work, and the outcomes waiting
// for those before them. Every member is guarded by `mutex`.
class Batch {
 public:
  Batch(const std::vector<std::string>& files, const BatchSettings& settings)
      : known(files.size()),
        files_(files),
        settings_(settings),
        slots_(files.size()),
        threads_(std::max(1U, settings.threads)) {}

  // What a thread does until the work runs out or the batch is stopped.
  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      const Step step = this->step(lock);
      if (step == Step::Done) return;
      if (step == Step::Wait) changed.wait(lock);
    }
  }

  enum class Step { Worked, Wait, Done };

  // One piece of work, with the lock held on entry and exit: a puzzle checked or a file read.
  // Wait when the work left is another thread's to finish or past the read-ahead bound.
  Step step(std::unique_lock<std::mutex>& lock) {
    if (stopRequested.load()) return Step::Done;
    while (firstOpen_ < nextUnread_ && slots_[firstOpen_].read &&
           slots_[firstOpen_].claimed == slots_[firstOpen_].entries.size()) {
      ++firstOpen_;
    }
    for (std::size_t f = firstOpen_; f < nextUnread_; ++f) {
      Slot& slot = slots_[f];
      if (!slot.read || slot.claimed == slot.entries.size()) continue;
      const std::size_t e = slot.claimed++;
      Entry entry = std::move(slot.entries[e]);
      // The threads of the pool that no check holds stay idle once no puzzle waits: this check
      // may have one for a second search. Puzzles started earlier keep what they had.
      const unsigned threads =
          puzzleWaiting() ? 1 : std::min(2U, busy_ < threads_ ? threads_ - busy_ : 1U);
      busy_ += threads;
      lock.unlock();
      Outcome outcome =
          checkEntry(files_[f], std::move(entry), settings_.timeout, settings_.explain, threads);
      lock.lock();
      busy_ -= threads;
      slot.outcomes[e] = std::move(outcome);
      ++finished;
      changed.notify_all();
      return Step::Worked;
    }
    // Files are read ahead of the reports only so far, so that outcomes waiting for a slow
    // puzzle before them do not pile up without end; the file the reports wait for is always
    // read.
    const std::size_t ahead = std::max<std::size_t>(256, 8 * std::size_t{settings_.threads});
    if (nextUnread_ < files_.size() && (waiting_ < ahead || nextUnread_ == reportFile_)) {
      const std::size_t f = nextUnread_++;
      lock.unlock();
      std::vector<Entry> entries;
      try {
        entries = settings_.reader ? settings_.reader(files_[f])
                                   : readEntries(files_[f], settings_.format);
        if (entries.empty()) {
          entries.emplace_back();
          entries.back().error = "the file holds no puzzle";
        }
      } catch (const std::bad_alloc&) {
        entries.assign(1, Entry{});
        entries.back().error = kOutOfMemory;
      }
      lock.lock();
      Slot& slot = slots_[f];
      slot.entries = std::move(entries);
      slot.outcomes.resize(slot.entries.size());
      slot.read = true;
      waiting_ += slot.entries.size();
      known += slot.entries.size() - 1;
      changed.notify_all();
      return Step::Worked;
    }
    return nextUnread_ == files_.size() && firstOpen_ == nextUnread_ ? Step::Done : Step::Wait;
  }

  // The number of threads that run checks, once known: 1 when the calling thread works alone.
  void setThreads(unsigned threads) { threads_ = std::max(1U, threads); }

  // Moves the outcomes ready to report, in order, into `ready`; whether any is left to come.
  bool takeReady(std::vector<Outcome>& ready) {
    while (reportFile_ < files_.size()) {
      Slot& slot = slots_[reportFile_];
      if (!slot.read) return true;
      if (reportEntry_ == slot.outcomes.size()) {
        slot = Slot{};
        ++reportFile_;
        reportEntry_ = 0;
        continue;
      }
      std::optional<Outcome>& outcome = slot.outcomes[reportEntry_];
      if (!outcome || outcome->interrupted) return true;
      ready.push_back(std::move(*outcome));
      outcome.reset();
      ++reportEntry_;
      --waiting_;
    }
    return false;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::size_t finished = 0;  // puzzles checked
  std::size_t known;         // puzzles known: those of the files read, and one per other file

 private:
  struct Slot {
    bool read = false;
    std::vector<Entry> entries;  // each moved out when a thread takes it
    std::size_t claimed = 0;     // entries taken
    std::vector<std::optional<Outcome>> outcomes;
  };

  const std::vector<std::string>& files_;
  const BatchSettings& settings_;
  std::vector<Slot> slots_;
  std::size_t nextUnread_ = 0;  // files before it are read or being read
  std::size_t firstOpen_ = 0;   // files before it have every entry taken
  std::size_t waiting_ = 0;     // entries read and not yet reported
  std::size_t reportFile_ = 0;  // where the reports are
  std::size_t reportEntry_ = 0;
  unsigned threads_;   // threads that run checks
  unsigned busy_ = 0;  // threads held by the checks running

  // Whether a puzzle not yet taken may still come: an entry not claimed, or a file being read
  // or not read.
  bool puzzleWaiting() const {
    if (nextUnread_ < files_.size()) return true;
    for (std::size_t f = firstOpen_; f < nextUnread_; ++f) {
      if (!slots_[f].read || slots_[f].claimed < slots_[f].entries.size()) return true;
    }
    return false;
  }
};

}  // namespace

bool checkFiles(const std::vector<std::string>& files, const BatchSettings& settings,
                const std::function<void(std::size_t, Outcome&&)>& done,
                const std::function<void(std::size_t, std::size_t)>& progress) {
  Batch batch(files, settings);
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
  const unsigned threads = std::max(1U, settings.threads);
  pool.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    try {
      pool.emplace_back([&batch] { batch.work(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had (memory or a process limit): those started do it
    }
  }
  {
    const std::lock_guard lock(batch.mutex);
    batch.setThreads(static_cast<unsigned>(pool.size()));
  }

  std::size_t reported = 0;
  std::size_t progressShown = 0;
  std::vector<Outcome> ready;
  for (;;) {
    std::unique_lock lock(batch.mutex);
    // Without a thread of its own, the calling thread works between its reports.
    if (pool.empty()) batch.step(lock);
    bool more = batch.takeReady(ready);
    const bool stopped = stopRequested.load();
    if (more && ready.empty() && !stopped && !pool.empty()) {
      // Also woken now and then to see a stop request that no thread reports.
      batch.changed.wait_for(lock, std::chrono::milliseconds(100), [&] {
        return batch.finished != progressShown || stopRequested.load();
      });
      more = batch.takeReady(ready);
    }
    const std::size_t finished = batch.finished;
    const std::size_t known = batch.known;
    lock.unlock();
    batch.changed.notify_all();  // the reports made room to read ahead
    if (finished != progressShown || !ready.empty()) {
      progressShown = finished;
      if (progress) progress(finished, known);
    }
    for (Outcome& outcome : ready) done(reported++, std::move(outcome));
    ready.clear();
    if (!more) return false;
    if (stopped) break;
  }
  // Stopped: the threads end their checks at their next look at the clock; what finished
  // before the first puzzle left unfinished is still reported.
  for (std::thread& thread : pool) thread.join();
  {
    const std::lock_guard lock(batch.mutex);
    batch.takeReady(ready);
  }
  for (Outcome& outcome : ready) done(reported++, std::move(outcome));
  return true;
}

}  // namespace checker
