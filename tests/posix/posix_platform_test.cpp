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
#include <utility>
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

// In a child process with exactly `environment`'s locale variables: whether
// platform::textCodePageKeepsAscii() holds (asked first, as the program does), the code page
// that platform::textCodePage() gives, then the codeset that setlocale(LC_CTYPE, "") and
// nl_langinfo(CODESET) give, as "KEEPS CODEPAGE CODESET".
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
    const bool keepsAscii = platform::textCodePageKeepsAscii();
    const unsigned codePage = platform::textCodePage();
    std::setlocale(LC_CTYPE, "");
    const std::string line = std::string(keepsAscii ? "1 " : "0 ") + std::to_string(codePage) +
                             " " + nl_langinfo(CODESET);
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
// locale, a missing one or a path included. Whether it keeps ASCII is told from the names
// alone where they name the built-in locale or a UTF-8 one.
TEST(TextCodePage, AgreesWithTheLocaleThatTheEnvironmentChooses) {
  const Setting unset;
  // Each with whether the code page is known to keep ASCII without loading the locale.
  const std::vector<std::pair<LocaleEnvironment, bool>> environments = {
      {{unset, unset, unset}, true},
      {{"", "", ""}, true},
      {{unset, unset, "C"}, true},
      {{unset, unset, "POSIX"}, true},
      {{unset, unset, "C.UTF-8"}, true},
      {{unset, unset, "C.utf8"}, true},
      {{unset, unset, "c"}, false},
      {{unset, unset, "posix"}, false},
      {{unset, unset, "C "}, false},
      {{unset, unset, " C"}, false},
      {{unset, unset, "C.UTF-8@euro"}, true},
      {{unset, unset, "xx_XX.UTF-8"}, true},
      {{unset, unset, "/usr/lib/locale/C.utf8"}, false},
      {{"", unset, "C.UTF-8"}, true},
      {{"", "", "C.UTF-8"}, true},
      {{unset, "", "C.UTF-8"}, true},
      {{"C", unset, "C.UTF-8"}, true},
      {{"POSIX", "C.UTF-8", "C.UTF-8"}, true},
      {{"C.UTF-8", "C", "C"}, true},
      {{"C.UTF-8", unset, unset}, true},
      {{unset, "C", "C.UTF-8"}, true},
      {{unset, "POSIX", unset}, true},
      {{unset, "C.UTF-8", "C"}, true},
      {{unset, "C.UTF-8", unset}, true},
      {{"xx_XX.UTF-8", "C.UTF-8", unset}, true},
      {{unset, unset, "de_DE.utf-8"}, true},
      {{unset, unset, "en_US.ISO-8859-1"}, false},
      {{unset, unset, "xx_XX.UTF-16"}, false},
      {{unset, unset, "xx_XX.utf8x"}, false},
      {{unset, unset, "xx_XX@utf8"}, false},
  };
#ifdef __GLIBC__
  constexpr bool kNamesTell = true;  // the C library's choice is told from the names alone
#else
  constexpr bool kNamesTell = false;
#endif
  bool sawUtf8 = false;
  for (const auto& [environment, keepsAscii] : environments) {
    const std::string line = codePageAndCodesetUnder(environment);
    const std::size_t space = line.find(' ', 2);
    ASSERT_TRUE(line.size() > 2 && line[1] == ' ' && space != std::string::npos)
        << describe(environment) << ": " << line;
    const bool toldKeepsAscii = line[0] == '1';
    const std::string codePage = line.substr(2, space - 2);
    const std::string codeset = line.substr(space + 1);
    EXPECT_EQ(toldKeepsAscii, kNamesTell && keepsAscii) << describe(environment);
    // Both code pages that come out here keep ASCII; one told to keep it must be one of them.
    if (toldKeepsAscii) {
      EXPECT_TRUE(codePage == "65001" || codePage == "0") << describe(environment);
    }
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
