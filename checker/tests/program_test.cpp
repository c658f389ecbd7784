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

// `status` stays -1 unless the shell exited normally, so it cannot be mistaken for an exit status,
// which is never negative.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

// Reads in binary, so that bytes reach the comparisons unchanged. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the checker through the shell with `arguments` (already quoted) and `input` on its
// standard input; with `checker` false, `arguments` is the whole command.
Outcome run(const std::string& arguments, const std::string& input = "", bool checker = true) {
  // The process id keeps test programs running side by side out of each other's files. Within one
  // process the same directory is made and removed again by each call, so tests that need files to
  // last across calls make directories of their own.
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("nonogram-check-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  { std::ofstream(scratch / "in", std::ios::binary) << input; }
  // Running from the fixtures' directory lets tests name files without a path, which is also how
  // the reports print them. Output and errors go to files rather than a terminal, and `arguments`
  // goes in unquoted, so the shell splits it into words.
  const std::string command =
      "cd '" CHECKER_FIXTURES "' && " + (checker ? "'" CHECKER_EXE "' " : std::string()) +
      arguments + " < '" + (scratch / "in").string() + "' > '" + (scratch / "out").string() +
      "' 2> '" + (scratch / "err").string() + "'";
  // Blocks until the command is done, so the files read below are complete. They have to be read
  // before the directory is removed.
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
  // Takes the longest run of digits and dots at `pos`, which is empty at other characters, then
  // copies the one character that ended it. In "in 0.012 s" the letters and spaces pass singly,
  // "0.012" is offered to `isTime` with " s" after it, and the result is "in T s". A run without a
  // dot, such as a row count, is copied as it is.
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

// A time is a fraction followed by " s", so "0.004 s" is masked while "22.2% of the cells" stays
// and is compared digit by digit.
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
       "  difficulty: 1 (easy): 1 pass of line logic\n"
       "  the solution is the goal picture\n"},
      {"--grid unique.txt",
       "unique.txt: unique (one solution, but line logic alone does not find it)\n"
       "  6 rows x 6 columns, console format, checked in T s\n"
       "  line logic decides 22.2% of the cells; it stalls in rows 1-6 and columns 1-6\n"
       "  difficulty: 3 (hard): 7 passes of line logic, 1 probe of depth 1\n"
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
  // The expected texts can be checked by hand: the line-logic grid of unique.txt shows 2 + 4 + 1 +
  // 1 = 8 decided cells of 36, which is the 22.2% above it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome result = run(c.arguments);
    EXPECT_EQ(withoutTimes(result.out), c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

// Colour puzzles in both .non styles and XML: the legend, the grids in the colours' own
// characters, JSON's colours and grids, and what colour puzzles do not have.
TEST(CheckerProgram, ColourPuzzles) {
  const struct {
    const char* arguments;
    const char* out;
    int status;
  } cases[] = {
      {"--grid colour-named.non colour-letters.non",
       "colour-named.non: line (line logic alone solves it: one solution, no guessing needed)\n"
       "  2 rows x 3 columns, non format, \"Three\", checked in T s\n"
       "  line logic decides 100.0% of the cells\n"
       "  colours: X = black #000000, # = red #ff0000, @ = green #00ff00; . empty, ? undecided\n"
       "  line logic:\n"
       "    X##\n"
       "    @.@\n"
       "colour-letters.non: unique (one solution, but line logic alone does not find it)\n"
       "  5 rows x 5 columns, non format, \"Two colours\", checked in T s\n"
       "  line logic decides 44.0% of the cells; it stalls in rows 2-5 and columns 2-5\n"
       "  the solution is the goal picture\n"
       "  colours: a = a #cc0000, b = b #0000cc; . empty, ? undecided\n"
       "  line logic:\n"
       "    ..aab\n"
       "    aa??.\n"
       "    a????\n"
       "    .????\n"
       "    a????\n"
       "  solution:\n"
       "    ..aab\n"
       "    aab..\n"
       "    a...b\n"
       "    .b.b.\n"
       "    a.bb.\n",
       0},
      {"--steps --suggest=3 colour.xml",
       "colour.xml: line (line logic alone solves it: one solution, no guessing needed)\n"
       "  1 rows x 1 columns, xml format, checked in T s\n"
       "  line logic decides 100.0% of the cells\n"
       "  steps and suggestions are not available for colour puzzles\n",
       0},
      {"--hint --from - colour-named.non",
       "colour-named.non: no hint: hints are not available for colour puzzles\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The same small grid goes to standard input each time, though only `--from -` asks for it.
    // Cutting at "summary:" works for one puzzle too: `find` then gives npos and `substr` keeps
    // the whole text.
    const Outcome result = run(c.arguments, "...\n...\n");
    // The reports; a batch's summary follows them.
    EXPECT_EQ(withoutTimes(result.out.substr(0, result.out.find("summary:"))), c.out);
    EXPECT_EQ(result.status, c.status);
  }
  const Outcome json = run("--json --grid colour.xml");
  EXPECT_EQ(json.status, 0);
  const nlohmann::json report = nlohmann::json::parse(json.out);
  // JSON lists each colour with the symbol the grids use. `grid` is a list of rows, and
  // `solutions` a list of such grids, hence one more level of brackets for the same single cell.
  EXPECT_EQ(report["colours"],
            nlohmann::json::parse(R"([{"symbol":"X","name":"black","rgb":"#000000"},
                                      {"symbol":"r","name":"red","rgb":"#ff0000"}])"));
  EXPECT_EQ(report["grid"], nlohmann::json::parse(R"(["r"])"));
  EXPECT_EQ(report["solutions"], nlohmann::json::parse(R"([["r"]])"));
}

// A picture on standard input (which is the console format unless told otherwise) is checked
// as the puzzle it draws: the solution of unique.txt as the checker prints it reads back as a
// picture whose only solution it is.
TEST(CheckerProgram, PicturesOnStandardInput) {
  // The first picture uses '.' for filled. The 2 x 2 diagonal has the clue 1 in each row and
  // column, which the other diagonal meets as well, so the two solutions differ in all 4 cells.
  // The statuses are 0 for one solution, 1 for several and 2 for a file that cannot be read as a
  // puzzle.
  const struct {
    const char* input;
    const char* out;
    int status;
  } cases[] = {
      {"#..#..\n###..#\n.##..#\n###.#.\n#..###\n#.##..\n",
       "-: unique (one solution, but line logic alone does not find it)\n"
       "  6 rows x 6 columns, picture format, checked in T s\n"
       "  line logic decides 22.2% of the cells; it stalls in rows 1-6 and columns 1-6\n"
       "  difficulty: 3 (hard): 7 passes of line logic, 1 probe of depth 1\n"
       "  the solution is the goal picture\n",
       0},
      {"P1\n2 2\n1 0\n0 1\n",
       "-: multiple (more than one solution)\n"
       "  2 rows x 2 columns, picture format, checked in T s\n"
       "  line logic decides 0.0% of the cells; it stalls in rows 1-2 and columns 1-2\n"
       "  two solutions differ in 4 cells: (1,1) (1,2) (2,1) (2,2)\n"
       "  the goal picture is not compared: no single solution\n",
       1},
      {"P4\n5000 5000\n", "-: error: the picture is too large: 5000 x 5000\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome result = run("--format picture -", c.input);
    EXPECT_EQ(withoutTimes(result.out), c.out);
    EXPECT_EQ(result.status, c.status);
  }
}

TEST(CheckerProgram, ABatchGoesOnPastBadFilesAndKeepsTheOrder) {
  // Two threads may finish these in another order; the reports still have to come in the order of
  // the arguments, with the missing file keeping its place.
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
  // The null stands for missing.txt, which has an error in place of a verdict.
  const char* verdicts[] = {"multiple", "line", nullptr, "line", "unique", "line"};
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i]["file"], files[i]);
    if (verdicts[i] != nullptr) {
      EXPECT_EQ(reports[i]["verdict"], verdicts[i]);
    } else {
      EXPECT_TRUE(reports[i].contains("error"));
    }
  }
  EXPECT_EQ(reports[2]["error"], "cannot open: No such file or directory");
  EXPECT_EQ(reports[2]["errorKind"], "unreadable");
  EXPECT_EQ(reports[3]["goal"], "matches");
  EXPECT_EQ(reports[0]["differing"].size(), 4U);
  // The summary goes beside the JSON lines; no progress bar off a terminal.
  EXPECT_EQ(result.err.rfind("summary: 1 contradiction", 0), std::string::npos);
  // The text before the first ';' counts verdicts: the 3 are colour.xml, tee.xml and tee.non. The
  // five counted leave out missing.txt, which belongs to the counts after it.
  EXPECT_EQ(result.err.substr(0, result.err.find(';')),
            "summary: 0 contradiction, 3 line, 1 unique, 1 multiple, 0 none, 0 timeout");
  EXPECT_EQ(reports[1]["colours"].size(), 2U);
  // A carriage return would be the mark of a progress line redrawn in place.
  EXPECT_EQ(result.err.find('\r'), std::string::npos);
  // The unreadable file sets the status, although diagonal.nin alone, having several solutions,
  // would give 1.
  EXPECT_EQ(result.status, 2);
}

// JSON holds UTF-8 only: a file name, title or author that is not UTF-8 shows U+FFFD where its
// bytes fail, and the batch goes on with every puzzle reported.
TEST(CheckerProgram, JsonOfBytesThatAreNotUtf8) {
  // A directory apart from the one `run` uses, since `run` removes its own before it returns and
  // these files must be there when the checker opens them.
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("nonogram-check-bytes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  const std::string badName = (scratch / "odd\xff.txt").string();
  { std::ofstream(badName, std::ios::binary) << "1\n1\n"; }
  const std::string badTitle = (scratch / "title.non").string();
  {
    // 0xE9 announces a sequence of three bytes and 0xC3 one of two, but a quote follows each at
    // once. Each broken start becomes a single U+FFFD, written EF BF BD in the checks below.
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

// With no file named, standard input is read and reported as "-". In CSV nothing marks a time by
// its unit, so times are told by their shape: a dot and six decimals make 7 characters, while the
// decided share 0.0000 has 5 from its dot on and is compared as it stands.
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

  // The rows ask for one filled cell each and the columns for two, so both cells of row 1 are
  // filled from the columns and its clue 1 cannot hold.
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

  // "- -" names standard input twice, and "--json --csv" asks for two outputs at once. In each
  // case nothing may appear on standard output, so a script reading it gets no half report.
  for (const char* arguments :
       {"--frobnicate", "--timeout 0", "--timeout x", "-j 0", "--json --csv tee.non", "- -"}) {
    SCOPED_TRACE(arguments);
    const Outcome usage = run(arguments);
    EXPECT_EQ(usage.out, "");
    // `rfind` with position 0 can match only at the start, so this asks whether the message begins
    // with the program's name.
    EXPECT_EQ(usage.err.rfind("nonogram-check: ", 0), 0U) << usage.err;
    EXPECT_EQ(usage.status, 2);
  }
}

// What standard input is: the console format unless --format tells otherwise; a file given
// a format is read as that, whatever its content.
TEST(CheckerProgram, FormatsTold) {
  // The first two cases share one input. The console format takes "2 2" as the clue of a single
  // row and "1" as that of a single column, so the clues fill 4 cells against 1. As nin the "2 2"
  // is the size, and each of the four lines has the clue 1.
  const struct {
    const char* arguments;
    const char* input;
    const char* out;
    int status;
  } cases[] = {
      {"", "2 2\n1\n1\n1\n1\n",
       "-: contradiction (line logic finds a contradiction: the puzzle has no solution)\n"
       "  1 rows x 1 columns, console format, checked in T s\n"
       "  row 1 has no completion\n"
       "  the rows' clues fill 4 cells, the columns' 1\n",
       1},
      {"--format nin", "2 2\n1\n1\n1\n1\n",
       "-: multiple (more than one solution)\n"
       "  2 rows x 2 columns, nin format, checked in T s\n"
       "  line logic decides 0.0% of the cells; it stalls in rows 1-2 and columns 1-2\n"
       "  two solutions differ in 4 cells: (1,1) (1,2) (2,1) (2,2)\n",
       1},
      {"--format console -", "3,1,3\n1 1,3,1 1\n",
       "-: line (line logic alone solves it: one solution, no guessing needed)\n"
       "  3 rows x 3 columns, console format, checked in T s\n"
       "  line logic decides 100.0% of the cells\n"
       "  difficulty: 1 (easy): 1 pass of line logic\n",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome result = run(c.arguments, c.input);
    EXPECT_EQ(withoutTimes(result.out), c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
  }
  // The format given wins over the file's name and content: tee.non is a good puzzle, but read as
  // nin it is reported as unreadable.
  const Outcome wrong = run("--json --format nin tee.non");
  EXPECT_EQ(nlohmann::json::parse(wrong.out)["errorKind"], "unreadable") << wrong.out;
  EXPECT_EQ(wrong.status, 2);
}

// Limits and formats the program refuses, each with its own message and status 2; and the
// extremes it takes.
TEST(CheckerProgram, BadLimitsAndFormats) {
  // The messages name --timeout even where -t was given. The values sit on both sides of the
  // range: 31536001 is one past the top, and 1e-300 is refused although it is above 0. "inf" is
  // refused too; no limit is spelled "none".
  const struct {
    const char* arguments;
    const char* err;
  } cases[] = {
      {"-t 0", "--timeout: \"0\""},
      {"-t nan", "--timeout: \"nan\""},
      {"-t -1", "--timeout: \"-1\""},
      {"-t 1e10", "--timeout: \"1e10\""},
      {"-t 31536001", "--timeout: \"31536001\""},
      {"-t inf", "--timeout: \"inf\""},
      {"-t 1e-300", "--timeout: \"1e-300\""},
      {"-t 5s", "--timeout: \"5s\""},
      {"--timeout ''", "--timeout: \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // A good file follows the bad limit, so the empty output shows that the arguments are judged
    // before a puzzle is checked.
    const Outcome usage = run(std::string(c.arguments) + " tee.non");
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, std::string("nonogram-check: ") + c.err +
                             " is not seconds above 0 up to 31536000, nor none\n");
    EXPECT_EQ(usage.status, 2);
  }
  const Outcome format = run("--format bmp tee.non");
  EXPECT_EQ(format.out, "");
  EXPECT_EQ(format.err,
            "nonogram-check: --format: \"bmp\" is not one of console, non, nin, xml, "
            "tournament, picture\n");
  EXPECT_EQ(format.status, 2);
  // "0.001" and "1e-3" are the same limit in two spellings. Line logic solves tee.non in one pass,
  // so a thousandth of a second is expected to be enough.
  for (const char* limit : {"none", "31536000", "0.001", "1e-3"}) {
    SCOPED_TRACE(limit);
    const Outcome taken = run(std::string("-t ") + limit + " tee.non");
    EXPECT_EQ(taken.err, "");
    EXPECT_EQ(taken.status, 0);
  }
}

// Files that cannot be read say why, in the system's words.
TEST(CheckerProgram, ReasonsForUnreadableFiles) {
  // The "." is the fixtures' directory itself, where `run` starts the checker.
  const Outcome result = run("--json . missing.txt tee.non");
  std::istringstream lines(result.out);
  std::vector<nlohmann::json> reports;
  for (std::string line; std::getline(lines, line);) reports.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(reports.size(), 3U) << result.out;
  // Comparing the whole object also shows that an unreadable file carries no other members, such
  // as a verdict or times.
  EXPECT_EQ(
      reports[0],
      nlohmann::json({{"file", "."}, {"error", "is a directory"}, {"errorKind", "unreadable"}}));
  EXPECT_EQ(reports[1]["error"], "cannot open: No such file or directory");
  EXPECT_EQ(reports[2]["verdict"], "line");
  // Cut at the first ';', which ends the verdict counts. The list of the slowest holds tee.non
  // alone, because the two unreadable names were not checked.
  EXPECT_EQ(withoutTimes(result.err.substr(result.err.find(';'))),
            "; 2 unreadable, 0 out of memory; checking took T s in all (wall clock; T s of "
            "processor time)\n"
            "slowest:\n"
            "  T s  tee.non\n");
  EXPECT_EQ(result.status, 2);
}

// With less address space than the threads' stacks need, the threads that start (or the
// calling thread alone) check every puzzle.
TEST(CheckerProgram, ThreadsThatCannotStart) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit here";
#endif
  // Ten rounds of four files make 40 puzzles, and `expected` grows in the same order, so a puzzle
  // lost, repeated or moved shows up as a difference.
  std::string files;
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    files += " tee.non tee.xml unique.txt diagonal.nin";
    expected.insert(expected.end(), {"line", "line", "unique", "multiple"});
  }
  // 40 threads' stacks take more than 200 MB, and one more than 12 MB: some threads start, or
  // none.
  for (const char* limit : {"200000", "12000"}) {
    SCOPED_TRACE(limit);
    // `ulimit -v` counts in units of 1024 bytes and holds for the shell that sets it and what it
    // starts; `exec` then puts the checker in that shell's place. The whole command is given, so
    // `run` is told with false not to add the program.
    const Outcome result = run(std::string("bash -c \"ulimit -v ") + limit + "; exec '" +
                                   CHECKER_EXE + "' -j 64 --json" + files + "\"",
                               "", false);
    std::istringstream lines(result.out);
    std::vector<std::string> verdicts;
    for (std::string line; std::getline(lines, line);) {
      verdicts.push_back(nlohmann::json::parse(line).value("verdict", "?"));
    }
    EXPECT_EQ(verdicts, expected) << result.err;
    // The status comes from the ten diagonal.nin puzzles with several solutions; a thread that
    // could not start leaves no trace in it.
    EXPECT_EQ(result.status, 1) << result.err;
  }
}

// One puzzle with a spare thread runs the SAT search beside the other two: the report is the
// one of a single thread but for the times and the search's own counts.
TEST(CheckerProgram, ASpareThreadGivesTheSameReport) {
  // Parses each line and drops the members that depend on timing: the two times, and `nodes`,
  // which changes with the searches that run. What is left has to match character for character.
  const auto withoutCounts = [](const std::string& out) {
    std::string lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      nlohmann::json report = nlohmann::json::parse(line);
      for (const char* key : {"seconds", "cpuSeconds", "nodes"}) report.erase(key);
      lines += report.dump() + "\n";
    }
    return lines;
  };
  for (const std::string file : {"unique.txt", "diagonal.nin", "tee.non"}) {
    SCOPED_TRACE(file);
    // unique.txt is the one puzzle of the three with cells for a search to find and one solution
    // to print, so its grids are compared as well.
    const std::string arguments = (file == "unique.txt" ? " --grid " : " ") + file;
    const Outcome one = run("-j 1" + arguments);
    const Outcome two = run("-j 2" + arguments);
    EXPECT_EQ(withoutTimes(two.out), withoutTimes(one.out));
    EXPECT_EQ(two.status, one.status);
    const Outcome oneJson = run("--json -j 1 " + file);
    const Outcome twoJson = run("--json -j 2 " + file);
    EXPECT_EQ(withoutCounts(twoJson.out), withoutCounts(oneJson.out));
  }
  // The skip comes after the loop, so the comparisons above are made even where this puzzle is
  // absent.
  const std::string hard = NONOGRAM_PUZZLES_DIR "/survey-gettys.txt";
  if (!std::filesystem::exists(hard)) GTEST_SKIP() << hard << " is absent";
  // Both sides run out of time: a timeout, after the limit on the checking thread.
  const nlohmann::json report =
      nlohmann::json::parse(run("--json -j 2 -t 0.05 '" + hard + "'").out);
  EXPECT_EQ(report["verdict"], "timeout");
  EXPECT_GE(report["cpuSeconds"].get<double>(), 0.05);
}

// Ctrl+C in the middle of a batch: the reports so far, well formed, then the summary with the
// interruption noted, and status 130.
TEST(CheckerProgram, Interrupted) {
  const std::string hard = NONOGRAM_PUZZLES_DIR "/survey-gettys.txt";
  if (!std::filesystem::exists(hard)) GTEST_SKIP() << hard << " is absent";
  // Without a time limit the hard puzzles go on until the signal, and eight of them leave both
  // threads busy when it comes.
  std::string arguments = "--json -j 2 -t none tee.non unique.txt";
  for (int i = 0; i < 8; ++i) arguments += " '" + hard + "'";
  // `timeout` sends SIGINT after 2 seconds. With --preserve-status it hands on the checker's own
  // status instead of its 124 for a command that ran out of time, which is what makes the 130
  // below visible.
  const Outcome result =
      run("timeout --preserve-status -s INT 2 '" CHECKER_EXE "' " + arguments, "", false);
  EXPECT_EQ(result.status, 130) << result.err;
  SCOPED_TRACE(result.err);
  std::istringstream lines(result.out);
  std::vector<std::string> files;
  for (std::string line; std::getline(lines, line);) {
    files.push_back(nlohmann::json::parse(line).value("file", "?"));
  }
  // Only the two easy puzzles may have a report; a line cut off by the signal would already have
  // failed to parse above.
  EXPECT_EQ(files, (std::vector<std::string>{"tee.non", "unique.txt"}));
  EXPECT_EQ(result.err.rfind("summary: 0 contradiction, 1 line, 1 unique, 0 multiple, 0 none, "
                             "0 timeout; 0 unreadable, 0 out of memory; checking took ",
                             0),
            0U)
      << result.err;
  EXPECT_NE(result.err.find("\ninterrupted: the puzzles after the last one reported are not "
                            "checked\n"),
            std::string::npos)
      << result.err;
}

// A check that runs out of memory is reported as such, counted apart from unreadable files,
// and the batch goes on.
TEST(CheckerProgram, OutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__APPLE__)
  GTEST_SKIP() << "no address-space limit to run out of here";
#endif
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("nonogram-check-memory-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  // 4000 x 4000 cells, more than 60 MB in the few grids a check keeps.
  const std::string big = (scratch / "big.txt").string();
  {
    std::ofstream out(big, std::ios::binary);
    // 4000 rows of 1 1 and 4000 columns of 2 both come to 8000 filled cells, so the totals agree
    // and do not settle the puzzle by themselves.
    for (int r = 0; r < 4000; ++r) out << (r == 0 ? "" : ",") << "1 1";
    out << "\n";
    for (int c = 0; c < 4000; ++c) out << (c == 0 ? "" : ",") << "2";
    out << "\n";
  }
  // The limit is 60000 units of 1024 bytes, set in the shell that becomes the checker. The `-t 1`
  // bounds the run should the memory suffice after all.
  const Outcome result =
      run("bash -c \"ulimit -v 60000; exec '" CHECKER_EXE "' -t 1 --json '" + big + "' tee.non\"",
          "", false);
  // Removed before the checks, because a failed ASSERT returns from the test and would leave the
  // large file behind.
  std::filesystem::remove_all(scratch);
  std::istringstream lines(result.out);
  std::vector<nlohmann::json> reports;
  for (std::string line; std::getline(lines, line);) reports.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(reports.size(), 2U) << result.out << result.err;
  EXPECT_EQ(
      reports[0],
      nlohmann::json({{"file", big}, {"error", "out of memory"}, {"errorKind", "out of memory"}}));
  // The same process checks tee.non next, so this shows that the memory of the failed check was
  // given back.
  EXPECT_EQ(reports[1]["verdict"], "line");
  // Takes the text from the first ';' up to "; checking", which leaves out the times that follow.
  EXPECT_EQ(
      result.err.substr(result.err.find(';'), result.err.find("; checking") - result.err.find(';')),
      "; 0 unreadable, 1 out of memory");
  EXPECT_EQ(result.status, 2);
}

// The limit counts the processor time of the checking thread: a timeout has used it all.
TEST(CheckerProgram, TheLimitIsProcessorTime) {
  const std::string hard = NONOGRAM_PUZZLES_DIR "/survey-gettys.txt";
  if (!std::filesystem::exists(hard)) GTEST_SKIP() << hard << " is absent";
  const Outcome human = run("-t 0.05 '" + hard + "'");
  EXPECT_EQ(human.out.substr(0, human.out.find('\n')),
            hard + ": timeout (no verdict within the limit of processor time)");
  // A timeout counts as a verdict, not as an error: the status is 1, as for several solutions, and
  // not 2.
  EXPECT_EQ(human.status, 1);
  const Outcome json = run("--json -t 0.05 '" + hard + "'");
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["verdict"], "timeout");
  EXPECT_GE(report["cpuSeconds"].get<double>(), 0.05);
}

}  // namespace

// The grade, the steps and hints from a partly filled grid, and their usage errors.
TEST(CheckerProgram, StepsAndHints) {
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("nonogram-check-hint-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  // Writes a grid file and returns its path in single quotes, ready for the command line. The
  // stream is a temporary that closes at the end of its statement, so the text is on disk before a
  // run needs it.
  const auto grid = [&](const char* name, const char* text) {
    std::ofstream(scratch / name, std::ios::binary) << text;
    std::string quoted = "'";
    return quoted.append((scratch / name).string()).append("'");
  };
  const std::string partial = grid("partial", "????\n?.??\n????\n????\n????\n");
  const std::string wrong = grid("wrong", "????\n#???\n????\n????\n????\n");
  const std::string small = grid("small", "???\n");
  const std::string bad = grid("bad", "????\n?.x?\n");
  // Built in full before the table below, which keeps a pointer to its characters; changing the
  // string afterwards could leave that pointer dangling.
  std::string badMessage = "nonogram-check: --from ";
  badMessage.append((scratch / "bad").string())
      .append(": line 2, column 3: 'x' is not . (filled), # (empty) or ? (unknown)\n");
  // Needs one probe: (1,1) filled leaves row 2 without a completion.
  const char* puzzle = "1,3,1,3,1\n2,1 1,1 2,1 1\n";
  // The steps can be followed by hand. Row 2 has the clue 3 in 4 cells, so cells 2-3 are filled
  // wherever the run starts. The first five steps decide 2 + 2 + 3 + 3 + 2 = 12 of 20 cells, the
  // 60.0% reported. In the partial grid (2,2) is already filled, so the hint for row 2 names cell
  // 3 alone.
  const struct {
    std::string arguments;
    const char* out;
    const char* err;
    int status;
  } cases[] = {
      {"--steps -",
       "-: unique (one solution, but line logic alone does not find it)\n"
       "  5 rows x 4 columns, console format, checked in T s\n"
       "  line logic decides 60.0% of the cells; it stalls in rows 1-4 and columns 1, 4\n"
       "  difficulty: 3 (hard): 4 passes of line logic, 1 probe of depth 1\n"
       "  steps:\n"
       "    row 2: filled 2-3\n"
       "    row 4: filled 2-3\n"
       "    column 2: empty 1, 3, 5\n"
       "    column 3: filled 5; empty 1, 3\n"
       "    row 5: empty 1, 4\n"
       "    (1,1) empty: as filled, line logic leaves row 2 without a completion\n"
       "    row 1: filled 4\n"
       "    column 1: filled 3\n"
       "    column 4: empty 2\n"
       "    row 2: filled 1\n"
       "    row 3: empty 4\n"
       "    column 1: empty 4\n"
       "    column 4: filled 4\n",
       "", 0},
      {"--hint --from " + partial + " -", "-: hint: row 2: filled 3\n", "", 0},
      {"--hint --from " + wrong + " -",
       "-: 1 wrong cell (shown as the solution has them): (2,1) filled\n", "", 0},
      {"--hint --from " + small + " -", "",
       "nonogram-check: --from: the grid has 1 rows of 3 cells, the puzzle 5 rows of 4\n", 2},
      {"--hint --from " + bad + " -", "", badMessage.c_str(), 2},
      {"--hint -", "",
       "nonogram-check: --hint requires --from\nRun with --help for more information.\n", 2},
      {"--hint --from " + partial + " - -", "", "nonogram-check: --hint takes one puzzle file\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Each run gets the puzzle on standard input, including those refused for their arguments,
    // where it plays no part.
    const Outcome result = run(c.arguments, puzzle);
    EXPECT_EQ(withoutTimes(result.out), c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
  // JSON: the grade, a step with its probe, the hint, and what a contradiction's line received.
  auto json = nlohmann::json::parse(run("--json --steps -", puzzle).out);
  EXPECT_EQ(json["difficulty"]["level"], 3);
  EXPECT_EQ(json["difficulty"]["name"], "hard");
  // Index 5 is the sixth step, the probe that follows the five of line logic. Cells are given as
  // row, column and value, counted from 1.
  EXPECT_EQ(json["steps"][5],
            nlohmann::json::parse(
                R"({"by":"probe","cells":[[1,1,"empty"]],"index":1,"line":"row","probe":)"
                R"({"cell":[1,1],"contradiction":{"index":2,"line":"row"},"depth":1,)"
                R"("tried":"filled"}})"));
  json = nlohmann::json::parse(run("--json --hint --from " + partial + " -", puzzle).out);
  EXPECT_EQ(json["hint"], nlohmann::json::parse(
                              R"({"by":"line","cells":[[2,3,"filled"]],"index":2,"line":"row"})"));
  json = nlohmann::json::parse(run("--json --hint --from " + wrong + " -", puzzle).out);
  EXPECT_EQ(json["hint"], nlohmann::json::parse(R"({"wrong":[[2,1,"filled"]]})"));
  json = nlohmann::json::parse(run("--json -", "1,1\n2,2\n").out);
  // `received` tells where the failing line got its cells: row 1 has the clue 1, but each column's
  // clue 2 filled one of its two cells.
  EXPECT_EQ(json["received"],
            nlohmann::json::parse(R"([[1,1,"filled","column",1],[1,2,"filled","column",2]])"));
  // A puzzle found contradictory has no difficulty, so the member is left out altogether.
  EXPECT_FALSE(json.contains("difficulty"));
  std::filesystem::remove_all(scratch);
}

// --suggest with a count, without one (5), and counts that are not 1 to 100; the edits of a
// puzzle of two solutions as a person and as JSON read them.
TEST(CheckerProgram, Suggestions) {
  const std::string twoSolutions = "1,1\n1,1\n";
  // The same report stands above the suggestions in each case, since asking for them changes
  // neither the verdict nor the status.
  const std::string head =
      "-: multiple (more than one solution)\n"
      "  2 rows x 2 columns, console format, checked in T s\n"
      "  line logic decides 0.0% of the cells; it stalls in rows 1-2 and columns 1-2\n"
      "  two solutions differ in 4 cells: (1,1) (1,2) (2,1) (2,2)\n";
  // Four cells give 4 single flips and 6 pairs, so asking for 100 yields 10. Pairs that share a
  // row or column come before the two diagonal pairs, which touch all four lines.
  const struct {
    const char* arguments;
    const char* suggestions;
  } cases[] = {
      {"--suggest 1", "  suggestion 1: flip (1,1) -> line, level 1 (easy)\n"},
      {"--suggest=2",
       "  suggestion 1: flip (1,1) -> line, level 1 (easy)\n"
       "  suggestion 2: flip (1,2) -> line, level 1 (easy)\n"},
      {"--suggest",
       "  suggestion 1: flip (1,1) -> line, level 1 (easy)\n"
       "  suggestion 2: flip (1,2) -> line, level 1 (easy)\n"
       "  suggestion 3: flip (2,1) -> line, level 1 (easy)\n"
       "  suggestion 4: flip (2,2) -> line, level 1 (easy)\n"
       "  suggestion 5: flip (1,1) (1,2) -> line, level 1 (easy)\n"},
      // Every edit of one or two flips; emptying the diagonal changes every clue number.
      {"- --suggest 100",
       "  suggestion 1: flip (1,1) -> line, level 1 (easy)\n"
       "  suggestion 2: flip (1,2) -> line, level 1 (easy)\n"
       "  suggestion 3: flip (2,1) -> line, level 1 (easy)\n"
       "  suggestion 4: flip (2,2) -> line, level 1 (easy)\n"
       "  suggestion 5: flip (1,1) (1,2) -> line, level 1 (easy)\n"
       "  suggestion 6: flip (1,1) (2,1) -> line, level 1 (easy)\n"
       "  suggestion 7: flip (1,2) (2,2) -> line, level 1 (easy)\n"
       "  suggestion 8: flip (2,1) (2,2) -> line, level 1 (easy)\n"
       "  suggestion 9: flip (1,1) (2,2) -> line, level 1 (easy)\n"
       "  suggestion 10: flip (1,2) (2,1) -> line, level 1 (easy)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome result = run(c.arguments, twoSolutions);
    EXPECT_EQ(withoutTimes(result.out), head + c.suggestions);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
  }

  const Outcome json = run("--json --suggest 1", twoSolutions);
  // One flip touches one row and one column, which is why `cluesChanged` is 2.
  EXPECT_EQ(nlohmann::json::parse(json.out)["suggestions"],
            nlohmann::json::parse(
                R"([{"flip": [[1, 1]], "verdict": "line", "cluesChanged": 2, "level": 1}])"));
  // A line puzzle has nothing to suggest; the member is there only when the verdict asks.
  EXPECT_FALSE(nlohmann::json::parse(run("tee.non --json --suggest").out).contains("suggestions"));

  // The quoted pair reaches the checker as an empty count. "0005" is refused although its value is
  // in range, so the form of the number counts as well as its size.
  for (const char* count : {"0", "101", "-1", "x", "2.5", "''", "0005"}) {
    SCOPED_TRACE(count);
    const Outcome usage = run(std::string("--suggest=") + count + " tee.non");
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.status, 2);
  }
  // A file right after --suggest is taken for its count.
  const Outcome bad = run("--suggest tee.non");
  // The file name is quoted back as a bad count. A name placed before the option, as in "tee.non
  // --json --suggest" above, or a count joined with '=' avoids that reading.
  EXPECT_EQ(bad.err, "nonogram-check: --suggest: \"tee.non\" is not a number from 1 to 100\n");
  EXPECT_EQ(bad.status, 2);
}
