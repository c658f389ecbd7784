// The Windows platform layer on its own: broken pipes, reported stream errors, the console test
// and the console control handler.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/Failures.h"
#include "platform/Platform.h"
#include "platform/windows/WindowsPlatform.h"

namespace {

void startUpOnce() { [[maybe_unused]] static const bool started = (platform::startUp(), true); }

// Descriptor `fd` of the test process put on `replacement` (closed when negative) for the
// lifetime of this object.
class Redirected {
 public:
  Redirected(int fd, int replacement) : fd_(fd), saved_(::_dup(fd)) {
    if (fd == 1) std::fflush(stdout);
    if (replacement >= 0) {
      ::_dup2(replacement, fd);
      ::_close(replacement);
    } else {
      ::_close(fd);
    }
  }
  ~Redirected() {
    if (fd_ == 1) std::fflush(stdout);
    ::_dup2(saved_, fd_);
    ::_close(saved_);
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int fd_;
  int saved_;
};

// The two ends of a new pipe as descriptors: {read, write}.
std::array<int, 2> makePipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (::CreatePipe(&read, &write, nullptr, 0) == 0) return {-1, -1};
  return {::_open_osfhandle(reinterpret_cast<intptr_t>(read), _O_RDONLY | _O_BINARY),
          ::_open_osfhandle(reinterpret_cast<intptr_t>(write), _O_WRONLY | _O_BINARY)};
}

// The message of the IoFailure that `action` throws, or what happened instead.
template <typename Action>
std::string failureOf(Action action) {
  try {
    action();
  } catch (const platform::IoFailure& failure) {
    return failure.what();
  } catch (...) {
    return "another exception";
  }
  return "no failure";
}

TEST(WindowsPlatform, BrokenPipeIsToldByTheSystemError) {
  struct Case {
    unsigned long systemError;
    int error;
    bool brokenPipe;
  };
  const Case cases[] = {
      {ERROR_NO_DATA, EINVAL, true},
      {ERROR_BROKEN_PIPE, EPIPE, true},
      {ERROR_PIPE_NOT_CONNECTED, EINVAL, true},  // wine
      {0, EPIPE, true},
      {ERROR_INVALID_PARAMETER, EINVAL, false},
      {ERROR_ACCESS_DENIED, EBADF, false},
      {ERROR_DISK_FULL, ENOSPC, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::windows::isBrokenPipe(c.systemError, c.error), c.brokenPipe)
        << "system error " << c.systemError << ", errno " << c.error;
  }
}

TEST(WindowsPlatform, WriteToAPipeWithoutReaderIsABrokenPipe) {
  startUpOnce();
  const auto [read, write] = makePipe();
  ASSERT_GE(read, 0);
  ::_close(read);
  const Redirected output(1, write);
  EXPECT_THROW(platform::writeOutput("...\r\n"), platform::BrokenPipe);
}

TEST(WindowsPlatform, ReportsStreamErrorsWithKindAndDescription) {
  startUpOnce();
  {
    const Redirected output(1, -1);
    EXPECT_EQ(failureOf([] { platform::writeOutput("...\r\n"); }),
              "<stdout>: commitBuffer: invalid argument (Bad file descriptor)");
  }
  {
    const Redirected input(0, -1);
    std::array<char, 16> buffer{};
    EXPECT_EQ(failureOf([&] { platform::readInput(buffer); }),
              "<stdin>: hGetContents: invalid argument (Bad file descriptor)");
  }
}

TEST(WindowsPlatform, TheNullDeviceIsNoConsole) {
  const Redirected output(1, ::_open("NUL", _O_WRONLY | _O_BINARY));
  EXPECT_FALSE(platform::outputIsConsole());
}

// Last: the interrupt stays recorded for the rest of the process, and the read it abandons keeps
// standard input.
TEST(WindowsPlatform, CtrlBreakInterruptsAWaitForInput) {
  startUpOnce();
  EXPECT_FALSE(platform::windows::onConsoleControl(CTRL_CLOSE_EVENT));
  EXPECT_NO_THROW(platform::checkInterrupt());

  const auto [read, write] = makePipe();  // input that never comes: the writer stays
  ASSERT_GE(read, 0);
  ::_dup2(read, 0);
  ::_close(read);
  bool handled = false;
  std::thread user([&handled] {
    ::Sleep(200);  // most likely the read waits by now; if not, it must not start
    handled = platform::windows::onConsoleControl(CTRL_BREAK_EVENT);
  });
  std::array<char, 16> buffer{};
  EXPECT_THROW(platform::readInput(buffer), platform::Interrupted);
  user.join();
  EXPECT_TRUE(handled);
  EXPECT_THROW(platform::checkInterrupt(), platform::Interrupted);
  EXPECT_THROW(platform::writeOutput("..."), platform::Interrupted);
  ::_close(write);
}

}  // namespace
