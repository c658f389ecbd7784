// Starting the built program as a child process with pipes on its standard streams, for the
// tests that run it on real bytes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace spawning {

inline void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A standard descriptor of the program opened on a file, or closed when `path` is null,
// instead of connected to the test.
struct Redirect {
  int fd;
  const char* path;
};

// The environment of the test with `settings` ("NAME=value") put over it.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> entries(settings);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('=') + 1);
    if (std::none_of(settings.begin(), settings.end(),
                     [&](const std::string& setting) { return setting.starts_with(name); })) {
      entries.emplace_back(text);
    }
  }
  return entries;
}

// A started program: its process and the test's ends of the pipes on its standard input
// (non-blocking), output and error.
struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts `program` as `argv0` with `settings` over the test's environment, SIGPIPE and SIGINT
// at their default actions and no signal blocked, or with `interruptBlocked` SIGINT alone
// blocked. The test ignores SIGPIPE from then on, so that a program that stops reading makes a
// write fail instead of ending the test. Adds a test failure and returns nothing when the
// program cannot be started.
inline std::optional<Child> spawnProgram(const char* program, const std::string& argv0,
                                         const std::vector<std::string>& settings,
                                         const std::vector<Redirect>& redirects = {},
                                         bool interruptBlocked = false) {
  ::signal(SIGPIPE, SIG_IGN);
  std::array<int, 2> in{-1, -1};
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0 ||
      ::pipe2(err.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    for (std::array<int, 2>* pipe : {&in, &out, &err}) {
      closeFd((*pipe)[0]);
      closeFd((*pipe)[1]);
    }
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (const Redirect& redirect : redirects) {
    if (redirect.path == nullptr) {
      posix_spawn_file_actions_addclose(&actions, redirect.fd);
    } else {
      posix_spawn_file_actions_addopen(&actions, redirect.fd, redirect.path,
                                       redirect.fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t blocked;
  sigemptyset(&blocked);
  if (interruptBlocked) sigaddset(&blocked, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &blocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::string name = argv0;
  char* argv[] = {name.data(), nullptr};
  std::vector<std::string> environment = environmentWith(settings);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  Child child;
  const int spawned = ::posix_spawn(&child.pid, program, &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  closeFd(in[0]);
  closeFd(out[1]);
  closeFd(err[1]);
  child.in = in[1];
  child.out = out[0];
  child.err = err[0];
  if (spawned != 0) {
    ADD_FAILURE() << "posix_spawn " << program << ": " << std::strerror(spawned);
    closeFd(child.in);
    closeFd(child.out);
    closeFd(child.err);
    return std::nullopt;
  }
  ::fcntl(child.in, F_SETFL, ::fcntl(child.in, F_GETFL) | O_NONBLOCK);
  return child;
}

}  // namespace spawning
