// Telling the formats apart by their content, and the dispatch to their readers.
#include <utility>

#include "checker/Formats.h"
#include "checker/formats/Picture.h"
#include "checker/formats/Readers.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;

// These names are also what formatNamed compares with, so changing one changes what that function
// accepts. The return after the switch covers a value outside the enumerators.
const char* formatName(Format format) {
  switch (format) {
    case Format::Console:
      return "console";
    case Format::Non:
      return "non";
    case Format::Nin:
      return "nin";
    case Format::Xml:
      return "xml";
    case Format::Tournament:
      return "tournament";
    case Format::Picture:
      return "picture";
  }
  return "console";
}

// Searches through formatName, so the two can't disagree. The match is exact, case included, and a
// new format must be added to this list to be found.
std::optional<Format> formatNamed(std::string_view name) {
  for (const Format format : {Format::Console, Format::Non, Format::Nin, Format::Xml,
                              Format::Tournament, Format::Picture}) {
    if (name == formatName(format)) return format;
  }
  return std::nullopt;
}

namespace {

// One line anywhere in the text whose first word is a keyword is enough, so lines before it don't
// matter.
bool hasNonKeywordLine(std::string_view text) {
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    const std::string_view word = firstWord(line);
    if (word == "width" || word == "height" || word == "rows" || word == "columns") return true;
  }
  return false;
}

// One entry for a format of one puzzle a file.
template <typename Reader>
std::vector<Entry> readOne(Reader reader, std::string_view text) {
  // The result has exactly one entry, holding either the puzzle or the error text. Only
  // FormatError is turned into an entry; other exceptions, such as std::bad_alloc, pass through.
  std::vector<Entry> entries(1);
  try {
    entries[0].puzzle = reader(text);
  } catch (const FormatError& failure) {
    entries[0].error = failure.what();
  }
  return entries;
}

}  // namespace

// The order of the tests decides: content that marks a format clearly comes before the file name,
// so a ".txt" file with a "width" line is read as Non. The name in turn comes before the weaker
// looksLikeNin test.
Format detectFormat(std::string_view text, std::string_view fileName) {
  text = stripByteOrderMark(text);
  // Pictures first: a PNG or GIF could hold any bytes past its signature.
  if (looksLikePicture(text)) return Format::Picture;
  // Trimmed only for this test, so that white space before the first '<' doesn't hide XML.
  const std::string_view start = trim(text);
  if (!start.empty() && start.front() == '<') return Format::Xml;
  if (looksLikeTournament(text)) return Format::Tournament;
  if (hasNonKeywordLine(text)) return Format::Non;
  if (hasExtension(fileName, ".non") || hasExtension(fileName, ".nonpack")) return Format::Non;
  if (hasExtension(fileName, ".nin")) return Format::Nin;
  if (hasExtension(fileName, ".txt")) return Format::Console;
  // A .nin header line is also a one-row console puzzle; the line count tells them apart.
  return looksLikeNin(text) && text.find(',') == std::string_view::npos ? Format::Nin
                                                                        : Format::Console;
}

std::vector<Entry> readPuzzles(std::string_view text, std::string_view fileName,
                               std::optional<Format> format) {
  text = stripByteOrderMark(text);
  // A format given by the caller skips detection altogether, and `fileName` is then unused.
  switch (format ? *format : detectFormat(text, fileName)) {
    case Format::Non:
      return readNonSet(text);
    case Format::Xml:
      return readXmlSet(text);
    case Format::Tournament:
      return readTournamentSet(text);
    case Format::Nin:
      return readOne(readNin, text);
    case Format::Picture:
      return readOne(readPicture, text);
    case Format::Console:
      break;
  }
  return readOne(readConsole, text);
}

// Takes the first entry only: its error is thrown again as a FormatError, and later entries are
// dropped even when they hold puzzles. front() needs readPuzzles to return at least one entry.
Puzzle readPuzzle(std::string_view text, std::string_view fileName) {
  std::vector<Entry> entries = readPuzzles(text, fileName);
  if (!entries.front().puzzle) throw FormatError(entries.front().error);
  return std::move(*entries.front().puzzle);
}

}  // namespace checker
