// nonogram-check run as a process on files of our own making: standard output, standard error
// and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the checker through the shell with `arguments` (already quoted) and `input` on its
// standard input.
Outcome run(const std::string& arguments, const std::string& input = "") {
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("nonogram-check-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  { std::ofstream(scratch / "in", std::ios::binary) << input; }
  const std::string command = "cd '" CHECKER_FIXTURES "' && '" CHECKER_EXE "' " + arguments +
                              " < '" + (scratch / "in").string() + "' > '" +
                              (scratch / "out").string() + "' 2> '" + (scratch / "err").string() +
                              "'";
  const int status = std::system(command.c_str());
  Outcome result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(scratch / "out");
  result.err = slurp(scratch / "err");
  std::filesystem::remove_all(scratch);
  return result;
}

// Times vary from run to run: each decimal fraction for which `isTime` holds (given its text and
// the text after it) becomes "T".
template <typename Test>
std::string maskTimes(const std::string& text, Test isTime) {
  std::string masked;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find_first_not_of("0123456789.", pos);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    const std::string number = text.substr(pos, stop - pos);
    if (!number.empty() && number.find('.') != std::string::npos &&
        isTime(number, std::string_view(text).substr(stop))) {
      masked += "T";
    } else {
      masked += number;
    }
    if (stop < text.size()) masked += text[stop];
    pos = stop + 1;
  }
  return masked;
}

std::string withoutTimes(const std::string& text) {
  return maskTimes(
      text, [](const std::string&, std::string_view after) { return after.substr(0, 2) == " s"; });
}

// One puzzle for a person: the report alone, and with --grid the line-logic grid and the
// solution.
TEST(CheckerProgram, OnePuzzleForAPerson) {
  const struct {
    const char* arguments;
    const char* out;
  } cases[] = {
      {"tee.non",
       "tee.non: line (line logic alone solves it: one solution, no guessing needed)\n"
       "  3 rows x 3 columns, non format, \"Tee\" by The nonogram developers, checked in "
       "T s\n"
       "  line logic decides 100.0% of the cells\n"
       "  the solution is the goal picture\n"},
      {"--grid unique.txt",
       "unique.txt: unique (one solution, but line logic alone does not find it)\n"
       "  6 rows x 6 columns, console format, checked in T s\n"
       "  line logic decides 22.2% of the cells; it stalls in rows 1-6 and columns 1-6\n"
       "  line logic:\n"
       "    ?.??.?\n"
       "    ###?.?\n"
       "    ????.?\n"
       "    ????#?\n"
       "    ??????\n"
       "    ??????\n"
       "  solution:\n"
       "    #..#..\n"
       "    ###..#\n"
       "    .##..#\n"
       "    ###.#.\n"
       "    #..###\n"
       "    #.##..\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome result = run(c.arguments);
    EXPECT_EQ(withoutTimes(result.out), c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(CheckerProgram, ABatchGoesOnPastBadFilesAndKeepsTheOrder) {
  const Outcome result =
      run("--json -j 2 diagonal.nin colour.xml missing.txt tee.xml unique.txt tee.non");
  std::vector<nlohmann::json> reports;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    reports.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(reports.size(), 6U) << result.out;
  const char* files[] = {"diagonal.nin", "colour.xml", "missing.txt",
                         "tee.xml",      "unique.txt", "tee.non"};
  const char* verdicts[] = {"multiple", nullptr, nullptr, "line", "unique", "line"};
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i]["file"], files[i]);
    if (verdicts[i] != nullptr) {
      EXPECT_EQ(reports[i]["verdict"], verdicts[i]);
    } else {
      EXPECT_TRUE(reports[i].contains("error"));
    }
  }
  EXPECT_EQ(reports[2]["error"], "cannot open: No such file or directory");
  EXPECT_EQ(reports[3]["goal"], "matches");
  EXPECT_EQ(reports[0]["differing"].size(), 4U);
  // The summary goes beside the JSON lines; no progress bar off a terminal.
  EXPECT_EQ(result.err.rfind("summary: 1 contradiction", 0), std::string::npos);
  EXPECT_EQ(result.err.substr(0, result.err.find(';')),
            "summary: 0 contradiction, 2 line, 1 unique, 1 multiple, 0 none, 0 timeout");
  EXPECT_EQ(result.err.find('\r'), std::string::npos);
  EXPECT_EQ(result.status, 2);
}

// JSON holds UTF-8 only: a file name, title or author that is not UTF-8 shows U+FFFD where its
// bytes fail, and the batch goes on with every puzzle reported.
TEST(CheckerProgram, JsonOfBytesThatAreNotUtf8) {
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("nonogram-check-bytes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  const std::string badName = (scratch / "odd\xff.txt").string();
  { std::ofstream(badName, std::ios::binary) << "1\n1\n"; }
  const std::string badTitle = (scratch / "title.non").string();
  {
    std::ofstream(badTitle, std::ios::binary)
        << "title \"caf\xe9\"\nby \"\xc3\"\nwidth 1\nheight 1\nrows\n1\ncolumns\n1\n";
  }
  const Outcome result = run("--json '" + badName + "' '" + badTitle + "'");
  std::istringstream lines(result.out);
  std::vector<nlohmann::json> reports;
  for (std::string line; std::getline(lines, line);) reports.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(reports.size(), 2U) << result.out << result.err;
  EXPECT_EQ(reports[0]["file"], (scratch / "odd\xef\xbf\xbd.txt").string());
  EXPECT_EQ(reports[0]["verdict"], "line");
  EXPECT_EQ(reports[1]["title"], "caf\xef\xbf\xbd");
  EXPECT_EQ(reports[1]["author"], "\xef\xbf\xbd");
  EXPECT_EQ(reports[1]["verdict"], "line");
  EXPECT_EQ(result.status, 0);
  std::filesystem::remove_all(scratch);
}

TEST(CheckerProgram, StandardInputAsCsv) {
  const Outcome result = run("--csv", "1,1\n1,1\n");
  const std::string header =
      "file,format,rows,columns,verdict,decided,differing,goal,seconds,cpu_seconds,error\n";
  EXPECT_EQ(
      maskTimes(result.out, [](const std::string& number,
                               std::string_view) { return number.size() - number.find('.') == 7; }),
      header + "-,console,2,2,multiple,0.0000,4,,T,T,\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);

  const Outcome contradiction = run("-", "1,1\n2,2\n");
  EXPECT_EQ(contradiction.out.substr(0, contradiction.out.find('\n')),
            "-: contradiction (line logic finds a contradiction: the puzzle has no solution)");
  EXPECT_EQ(contradiction.status, 1);
}

TEST(CheckerProgram, HelpVersionAndUsageErrors) {
  const Outcome help = run("--help");
  EXPECT_NE(help.out.find("Usage:"), std::string::npos);
  EXPECT_NE(help.out.find("--timeout"), std::string::npos);
  EXPECT_EQ(help.status, 0);

  const Outcome version = run("--version");
  EXPECT_EQ(version.out, "nonogram-check " NONOGRAM_VERSION "\n");
  EXPECT_EQ(version.status, 0);

  for (const char* arguments :
       {"--frobnicate", "--timeout 0", "--timeout x", "-j 0", "--json --csv tee.non", "- -"}) {
    SCOPED_TRACE(arguments);
    const Outcome usage = run(arguments);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err.rfind("nonogram-check: ", 0), 0U) << usage.err;
    EXPECT_EQ(usage.status, 2);
  }
}

}  // namespace
