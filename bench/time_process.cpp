// Times one run of a program as a whole process: starts it with its standard input read from a
// file and its output and errors written to two others, waits for it, and prints three numbers
// on one line: the wall time from just before it was started to just after it ended and the
// CPU time it used (user and system), both in microseconds, and its exit status (128 plus the
// signal's number when a signal ended it, as a shell shows it). What starts this program is
// not in the figures: a shell that times a run itself also counts its own fork, which on some
// machines takes longer than a small puzzle's whole run, and reads CPU time by the millisecond.
//
// usage: time_process PROGRAM INPUT OUTPUT ERRORS
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

long long microseconds(const timeval& time) {
  return static_cast<long long>(time.tv_sec) * 1000000 + time.tv_usec;
}

// The CPU time of this process's children that have ended, in microseconds.
long long childrenCpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: time_process PROGRAM INPUT OUTPUT ERRORS\n");
    return 2;
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, argv[2], O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addopen(&files, 2, argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  char* arguments[] = {argv[1], nullptr};

  const long long cpuBefore = childrenCpu();
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int error = posix_spawn(&child, argv[1], &files, nullptr, arguments, environ);
  if (error != 0) {
    std::fprintf(stderr, "time_process: cannot start %s: %s\n", argv[1], std::strerror(error));
    return 1;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "time_process: waiting for %s: %s\n", argv[1], std::strerror(errno));
      return 1;
    }
  }
  const auto end = std::chrono::steady_clock::now();
  const long long cpu = childrenCpu() - cpuBefore;
  posix_spawn_file_actions_destroy(&files);

  const long long elapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (std::printf("%lld %lld %d\n", elapsed, cpu, code) < 0 || std::fflush(stdout) != 0) return 1;
  return 0;
}
