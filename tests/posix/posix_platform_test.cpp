// The POSIX platform layer on its own, each case in a process of its own: what it looks up once
// stays looked up for the whole process.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

// A locale variable's value; nothing for one that is not set.
using Setting = std::optional<std::string>;

struct LocaleEnvironment {
  Setting lcAll;
  Setting lcCtype;
  Setting lang;
};

std::string describe(const LocaleEnvironment& environment) {
  std::string text;
  const auto add = [&](const char* name, const Setting& value) {
    text.append(name).append(value ? "=\"" + *value + "\" " : " unset ");
  };
  add("LC_ALL", environment.lcAll);
  add("LC_CTYPE", environment.lcCtype);
  add("LANG", environment.lang);
  return text;
}

// In a child process with exactly `environment`'s locale variables: the code page that
// platform::textCodePage() gives, then the codeset that setlocale(LC_CTYPE, "") and
// nl_langinfo(CODESET) give, as "CODEPAGE CODESET".
std::string codePageAndCodesetUnder(const LocaleEnvironment& environment) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    const auto set = [](const char* name, const Setting& value) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    };
    set("LC_ALL", environment.lcAll);
    set("LC_CTYPE", environment.lcCtype);
    set("LANG", environment.lang);
    const unsigned codePage = platform::textCodePage();
    std::setlocale(LC_CTYPE, "");
    const std::string line = std::to_string(codePage) + " " + nl_langinfo(CODESET);
    [[maybe_unused]] const ssize_t put = ::write(fds[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string line;
  char buffer[256];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    line.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return line;
}

// The code page comes from the locale that setlocale(LC_CTYPE, "") chooses by the environment,
// however that is told: each setting agrees with what the C library says, the ones that name no
// locale, a missing one or a path included.
TEST(TextCodePage, AgreesWithTheLocaleThatTheEnvironmentChooses) {
  const Setting unset;
  const std::vector<LocaleEnvironment> environments = {
      {unset, unset, unset},
      {"", "", ""},
      {unset, unset, "C"},
      {unset, unset, "POSIX"},
      {unset, unset, "C.UTF-8"},
      {unset, unset, "C.utf8"},
      {unset, unset, "c"},
      {unset, unset, "posix"},
      {unset, unset, "C "},
      {unset, unset, " C"},
      {unset, unset, "C.UTF-8@euro"},
      {unset, unset, "xx_XX.UTF-8"},
      {unset, unset, "/usr/lib/locale/C.utf8"},
      {"", unset, "C.UTF-8"},
      {"", "", "C.UTF-8"},
      {unset, "", "C.UTF-8"},
      {"C", unset, "C.UTF-8"},
      {"POSIX", "C.UTF-8", "C.UTF-8"},
      {"C.UTF-8", "C", "C"},
      {"C.UTF-8", unset, unset},
      {unset, "C", "C.UTF-8"},
      {unset, "POSIX", unset},
      {unset, "C.UTF-8", "C"},
      {unset, "C.UTF-8", unset},
      {"xx_XX.UTF-8", "C.UTF-8", unset},
  };
  bool sawUtf8 = false;
  for (const LocaleEnvironment& environment : environments) {
    const std::string line = codePageAndCodesetUnder(environment);
    const std::size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << describe(environment) << ": " << line;
    const std::string codePage = line.substr(0, space);
    const std::string codeset = line.substr(space + 1);
    if (codeset == "UTF-8") {
      sawUtf8 = true;
      EXPECT_EQ(codePage, "65001") << describe(environment);
    } else {
      // The built-in locale's codeset has no code page of its own.
      EXPECT_EQ(codePage, "0") << describe(environment) << ", codeset " << codeset;
    }
  }
  if (!sawUtf8)
    std::printf("[ NOTE     ] no C.UTF-8 locale here: every case was the built-in one\n");
}

}  // namespace
