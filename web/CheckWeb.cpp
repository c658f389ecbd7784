// The checker module's entry: nonogram-check's own reading, checking, reports and writers,
// called by the page's check worker with JSON requests and returning JSON or text.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/Batch.h"
#include "checker/Formats.h"
#include "checker/Report.h"
#include "checker/formats/Text.h"

namespace {

using nlohmann::json;
using nonogram::Cell;

// What the last call left for the caller to read: JSON, text, or the reason for a failure.
std::string result;

// A request the page should not have made (a bad option, a hint grid of another size); the
// worker rejects the call with its message.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// As the program's --suggest: at most this many edits.
constexpr std::size_t kMaxSuggestions = 100;
// As the program's --timeout: at most a year.
constexpr double kMaxTimeout = 365.0 * 24 * 60 * 60;

std::string dump(const json& value) {
  // Titles and names are bytes as files hold them: what is not UTF-8 shows as U+FFFD, as the
  // program prints it.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string stringMember(const json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) throw checker::FormatError(std::string(name) + " is not a string");
  return found->get<std::string>();
}

// The clues of `what` ("rows", "columns"): arrays of run lengths, zeros dropped as the readers
// drop them.
std::vector<nonogram::LineDefinition> cluesOf(const json& puzzle, const char* what) {
  const auto found = puzzle.find(what);
  if (found == puzzle.end() || !found->is_array()) {
    throw checker::FormatError(std::string(what) + " is not an array of clues");
  }
  std::vector<nonogram::LineDefinition> lines;
  lines.reserve(found->size());
  for (std::size_t i = 0; i < found->size(); ++i) {
    const json& line = (*found)[i];
    const std::string where = std::string(what) + " " + std::to_string(i + 1);
    if (!line.is_array()) throw checker::FormatError(where + " is not an array of run lengths");
    nonogram::LineDefinition definition;
    for (const json& run : line) {
      if (!run.is_number_integer() || run.get<std::int64_t>() < 0 ||
          run.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
        throw checker::FormatError(where + ": " + checker::formats::quoted(run.dump()) +
                                   " is not a run length");
      }
      if (run.get<std::int32_t>() != 0) definition.push_back(run.get<std::int32_t>());
    }
    lines.push_back(std::move(definition));
  }
  return lines;
}

// Rows of `width` characters, one string each, as one string of cells; `what` names them.
std::string cellsOf(const json& rows, std::size_t height, std::size_t width, const char* what) {
  if (!rows.is_array() || rows.size() != height) {
    throw checker::FormatError(std::string(what) + " is not " + std::to_string(height) +
                               " rows of text");
  }
  std::string cells;
  for (std::size_t r = 0; r < height; ++r) {
    if (!rows[r].is_string() || rows[r].get_ref<const std::string&>().size() != width) {
      throw checker::FormatError(std::string(what) + ": row " + std::to_string(r + 1) + " is not " +
                                 std::to_string(width) + " cells");
    }
    cells += rows[r].get_ref<const std::string&>();
  }
  return cells;
}

// The page's puzzle object: {rows, columns, goal?, title?, author?, copyright?, license?,
// format?}. Throws FormatError naming what is wrong.
checker::Puzzle puzzleOf(const json& object) {
  if (!object.is_object()) throw checker::FormatError("the puzzle is not an object");
  checker::Puzzle puzzle;
  const std::string format = stringMember(object, "format");
  if (!format.empty()) {
    const auto named = checker::formatNamed(format);
    if (!named) throw checker::FormatError("format " + checker::formats::quoted(format));
    puzzle.format = *named;
  }
  const std::size_t rows =
      object.contains("rows") && object["rows"].is_array() ? object["rows"].size() : 0;
  const std::size_t cols =
      object.contains("columns") && object["columns"].is_array() ? object["columns"].size() : 0;
  checker::formats::checkNotTooLarge(rows, cols, "");
  puzzle.rows = cluesOf(object, "rows");
  puzzle.cols = cluesOf(object, "columns");
  checker::formats::checkSize(puzzle);
  puzzle.title = stringMember(object, "title");
  puzzle.author = stringMember(object, "author");
  puzzle.copyright = stringMember(object, "copyright");
  puzzle.license = stringMember(object, "license");
  if (const auto goal = object.find("goal"); goal != object.end() && !goal->is_null()) {
    puzzle.goal = checker::formats::readGoal(cellsOf(*goal, rows, cols, "goal"), rows, cols, '.',
                                             '#', "goal");
  }
  return puzzle;
}

// The page's options of a check, as the program's command line gives them.
checker::BatchSettings settingsOf(const json& options) {
  checker::BatchSettings settings;
  if (!options.is_object()) throw UsageError("the options are not an object");
  if (const auto suggest = options.find("suggest"); suggest != options.end()) {
    if (!suggest->is_null() && !suggest->is_boolean() &&
        (!suggest->is_number_integer() || suggest->get<std::int64_t>() < 0 ||
         suggest->get<std::int64_t>() > static_cast<std::int64_t>(kMaxSuggestions))) {
      throw UsageError("suggest: " + suggest->dump() + " is not a number from 0 to " +
                       std::to_string(kMaxSuggestions));
    }
    // true: as --suggest without a number.
    if (suggest->is_boolean()) {
      settings.explain.suggest = suggest->get<bool>() ? 5 : 0;
    } else if (suggest->is_number_integer()) {
      settings.explain.suggest = suggest->get<std::size_t>();
    }
  }
  if (const auto timeout = options.find("timeout");
      timeout != options.end() && !timeout->is_null()) {
    if (*timeout == "none") {
      settings.timeout = checker::kNoTimeLimit;
    } else {
      const double seconds = timeout->is_number() ? timeout->get<double>() : std::nan("");
      const auto limit = std::chrono::duration_cast<checker::Clock::duration>(
          std::chrono::duration<double>(seconds > 0 && seconds <= kMaxTimeout ? seconds : 0));
      if (limit.count() <= 0) {
        throw UsageError("timeout: " + timeout->dump() +
                         " is not seconds above 0 up to 31536000, nor \"none\"");
      }
      settings.timeout = limit;
    }
  }
  settings.explain.steps = options.value("steps", false);
  if (const auto hint = options.find("hint"); hint != options.end() && !hint->is_null()) {
    std::string text;
    if (!hint->is_array()) throw UsageError("hint is not an array of rows");
    for (const json& row : *hint) {
      if (!row.is_string()) throw UsageError("hint is not an array of rows");
      text += row.get<std::string>() + "\n";
    }
    try {
      settings.explain.from = checker::explain::readGrid(text);
    } catch (const std::invalid_argument& failure) {
      throw UsageError(std::string("hint: ") + failure.what());
    }
  }
  return settings;
}

// An entry of a file as the page gets it.
json entryJson(const std::string& name, const checker::Entry& entry) {
  json out = json::object();
  out["name"] = entry.label.rfind('#', 0) == 0 ? name + entry.label : name;
  if (!entry.puzzle) {
    out["error"] = entry.error;
    return out;
  }
  const checker::Puzzle& puzzle = *entry.puzzle;
  out["format"] = checker::formatName(puzzle.format);
  const std::pair<const char*, const std::string*> strings[] = {{"title", &puzzle.title},
                                                                {"author", &puzzle.author},
                                                                {"copyright", &puzzle.copyright},
                                                                {"license", &puzzle.license}};
  for (const auto& [key, value] : strings) {
    if (!value->empty()) out[key] = *value;
  }
  out["rows"] = puzzle.rows;
  out["columns"] = puzzle.cols;
  out["goal"] = puzzle.goal ? json(checker::gridLines(*puzzle.goal)) : json(nullptr);
  return out;
}

// A string the page found in an XML file, references decoded as the checker's XML reader
// decodes them; `otherwise` for one the file does not have (null).
std::string xmlText(const json& object, const char* name, const char* otherwise = "") {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return otherwise;
  return checker::formats::decodeEntities(found->get_ref<const std::string&>());
}

// One <puzzle> from the parts check_xml.js found in it (its attributes, the colours, the clues'
// counts, the goal's image), by the rules and with the messages of the checker's XML reader.
checker::Puzzle xmlPuzzle(const json& parts) {
  using checker::FormatError;
  const std::string type = xmlText(parts, "type", "grid");
  if (type != "grid")
    throw FormatError("XML: a puzzle of type " + checker::formats::quoted(type) + " is not a grid");
  const std::string defaultColor = xmlText(parts, "defaultcolor", "black");
  char black = 'X';
  char white = '.';
  for (const json& color : parts.at("colors")) {
    const std::string name = xmlText(color, "name");
    const std::string symbol = xmlText(color, "char");
    if (name == "black" || name == defaultColor) {
      if (symbol.size() == 1) black = symbol[0];
    } else if (name == "white") {
      if (symbol.size() == 1) white = symbol[0];
    } else {
      throw FormatError(checker::formats::kColourPuzzle);
    }
  }
  const json* rowClues = nullptr;
  const json* columnClues = nullptr;
  for (const json& clues : parts.at("clues")) {
    const std::string kind = xmlText(clues, "type");
    if (kind != "rows" && kind != "columns")
      throw FormatError("XML: clues of type " + checker::formats::quoted(kind));
    (kind == "rows" ? rowClues : columnClues) = &clues;
    for (const json& line : clues.at("lines")) {
      for (const json& count : line) {
        if (count.contains("color") && count["color"].is_string()) {
          const std::string color = xmlText(count, "color");
          if (color != defaultColor && color != "black") {
            throw FormatError(checker::formats::kColourPuzzle);
          }
        }
      }
    }
  }
  if (rowClues == nullptr || columnClues == nullptr) {
    throw FormatError(rowClues != nullptr ? "XML: no column clues" : "XML: no row clues");
  }
  checker::formats::checkNotTooLarge(rowClues->at("lines").size(), columnClues->at("lines").size(),
                                     "XML: ");
  checker::Puzzle puzzle;
  puzzle.format = checker::Format::Xml;
  puzzle.title = xmlText(parts, "title");
  puzzle.author = xmlText(parts, "author");
  puzzle.copyright = xmlText(parts, "copyright");
  for (const json* clues : {rowClues, columnClues}) {
    auto& definitions = clues == rowClues ? puzzle.rows : puzzle.cols;
    for (const json& line : clues->at("lines")) {
      nonogram::LineDefinition definition;
      for (const json& count : line) {
        const std::int32_t run = checker::formats::readCount(
            checker::formats::trim(xmlText(count, "count")), "XML <count>");
        if (run != 0) definition.push_back(run);
      }
      definitions.push_back(std::move(definition));
    }
  }
  checker::formats::checkSize(puzzle);
  for (const json& solution : parts.at("solutions")) {
    if (xmlText(solution, "type", "goal") != "goal") continue;
    std::string cells;
    const std::string image = xmlText(solution, "image");
    checker::formats::Lines lines(image);
    std::string_view line;
    while (lines.next(line)) {
      const std::string_view row = checker::formats::trim(line);
      if (row.empty()) continue;
      const std::size_t open = row.find('|');
      const std::size_t close = row.rfind('|');
      if (open == std::string_view::npos || close == open) {
        throw FormatError("XML: goal row " + checker::formats::quoted(row) +
                          " is not between | and |");
      }
      cells += row.substr(open + 1, close - open - 1);
    }
    puzzle.goal = checker::formats::readGoal(cells, puzzle.rows.size(), puzzle.cols.size(), black,
                                             white, "XML goal");
    break;
  }
  return puzzle;
}

// Runs `work`, which fills `result`; 0 when it did, 1 when `result` holds the reason it could
// not (a usage error, or memory that ran out).
template <typename Work>
int run(Work work) {
  try {
    result.clear();
    work();
    return 0;
  } catch (const std::bad_alloc&) {
    result = "out of memory";
  } catch (const std::exception& failure) {
    result = failure.what();
  }
  return 1;
}

}  // namespace

extern "C" {

// Checks the puzzle of the JSON request {puzzle, options} in `size` bytes at `request` as
// nonogram-check checks a file (puzzle.name for its name, "puzzle" without one). Returns 0 when
// resultData() holds the JSON report --json gives (a puzzle that is not one: its error), 1
// when it holds why the request itself is wrong.
EMSCRIPTEN_KEEPALIVE int checkRequest(const char* request, std::size_t size) {
  return run([&] {
    const json parsed = json::parse(std::string_view(request, size));
    checker::BatchSettings settings = settingsOf(parsed.value("options", json::object()));
    const json& object = parsed.at("puzzle");
    const std::string name =
        object.is_object() && object.contains("name") && object["name"].is_string()
            ? object["name"].get<std::string>()
            : std::string("puzzle");
    checker::Entry entry;
    try {
      entry.puzzle = puzzleOf(object);
    } catch (const checker::FormatError& failure) {
      entry.error = failure.what();
    }
    settings.threads = 1;
    settings.reader = [&entry](const std::string&) {
      std::vector<checker::Entry> entries;
      entries.push_back(std::move(entry));
      return entries;
    };
    bool grid = parsed.value("options", json::object()).value("grid", false);
    std::string hintError;
    // The program's own batch: here it starts no thread and checks on the calling one.
    checker::checkFiles({name}, settings, [&](std::size_t, checker::Outcome&& outcome) {
      hintError = outcome.explanation.hintError;
      result = dump(checker::jsonReport(outcome, grid));
    });
    if (!hintError.empty()) {
      // The program's message names its option; here the option is `hint`.
      constexpr std::string_view kOption = "--from: ";
      if (std::string_view(hintError).substr(0, kOption.size()) == kOption) {
        hintError.erase(0, kOption.size());
      }
      throw UsageError("hint: " + hintError);
    }
  });
}

// Reads every puzzle of the file of `size` bytes at `bytes` as nonogram-check reads it; the
// JSON request {name, format?} names it and may say its format. Returns 0 when resultData()
// holds the JSON array of entries: {name, format, title?, author?, copyright?, license?, rows,
// columns, goal} or {name, error}; 1 when it holds why the request is wrong.
EMSCRIPTEN_KEEPALIVE int readRequest(const char* bytes, std::size_t size, const char* request,
                                     std::size_t requestSize) {
  return run([&] {
    const json parsed = json::parse(std::string_view(request, requestSize));
    const std::string name = parsed.value("name", std::string("puzzle"));
    std::optional<checker::Format> format;
    if (const std::string named = stringMember(parsed, "format"); !named.empty()) {
      format = checker::formatNamed(named);
      if (!format) throw UsageError("format: " + checker::formats::quoted(named));
    }
    json entries = json::array();
    try {
      std::vector<checker::Entry> read =
          checker::readPuzzles(std::string_view(bytes, size), name, format);
      if (read.empty()) {
        read.emplace_back();
        read.back().error = "the file holds no puzzle";
      }
      for (const checker::Entry& entry : read) entries.push_back(entryJson(name, entry));
    } catch (const std::bad_alloc&) {
      entries = json::array({{{"name", name}, {"error", "out of memory"}}});
    }
    result = dump(entries);
  });
}

// Reads the puzzles of an XML file from the parts the page's parser found in it: the JSON
// request {name, parts: {error} or {puzzles: [...]}} (check_xml.js). Returns as readRequest.
EMSCRIPTEN_KEEPALIVE int readXmlRequest(const char* request, std::size_t size) {
  return run([&] {
    const json parsed = json::parse(std::string_view(request, size));
    const std::string name = parsed.value("name", std::string("puzzle"));
    const json& parts = parsed.at("parts");
    checker::formats::SetEntries entries;
    if (parts.contains("error")) {
      entries.addError("", parts["error"].get<std::string>());
    } else {
      std::size_t count = 0;
      for (const json& puzzle : parts.at("puzzles")) {
        const std::string label = checker::formats::labelOf(++count);
        if (!entries.roomFor(label)) break;
        try {
          entries.add(label, xmlPuzzle(puzzle));
        } catch (const checker::FormatError& failure) {
          entries.addError(label, failure.what());
        }
      }
    }
    json out = json::array();
    for (const checker::Entry& entry : entries.take(false)) out.push_back(entryJson(name, entry));
    result = dump(out);
  });
}

// The puzzle of the JSON request {puzzle, format} written by the checker's writer of that
// format. Returns 0 when resultData() holds the text, 1 when it holds why not.
EMSCRIPTEN_KEEPALIVE int writeRequest(const char* request, std::size_t size) {
  return run([&] {
    const json parsed = json::parse(std::string_view(request, size));
    const std::string named = parsed.value("format", std::string());
    const auto format = checker::formatNamed(named);
    if (!format) throw UsageError("format: " + checker::formats::quoted(named));
    result = checker::writePuzzle(puzzleOf(parsed.at("puzzle")), *format);
  });
}

// What the last call left.
EMSCRIPTEN_KEEPALIVE const char* resultData() { return result.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t resultSize() { return result.size(); }

}  // extern "C"
