// Telling the formats apart, and the dispatch to their readers.
#include <algorithm>

#include "checker/Formats.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;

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

std::optional<Format> formatNamed(std::string_view name) {
  for (const Format format : {Format::Console, Format::Non, Format::Nin, Format::Xml,
                              Format::Tournament, Format::Picture}) {
    if (name == formatName(format)) return format;
  }
  return std::nullopt;
}
Format detectFormat(std::string_view text, std::string_view fileName) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::string_view start = trim(text);
  if (!start.empty() && start.front() == '<') return Format::Xml;
  const std::vector<std::string_view> lines = splitLines(text);
  for (const std::string_view line : lines) {
    const std::string_view word = firstWord(line);
    if (word == "width" || word == "height" || word == "rows" || word == "columns") {
      return Format::Non;
    }
  }
  if (hasExtension(fileName, ".nin")) return Format::Nin;
  if (hasExtension(fileName, ".txt")) return Format::Console;
  // A .nin header line is also a one-row console puzzle; the line count tells them apart.
  return looksLikeNin(lines) && text.find(',') == std::string_view::npos ? Format::Nin
                                                                         : Format::Console;
}

Puzzle readPuzzle(std::string_view text, std::string_view fileName) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  switch (detectFormat(text, fileName)) {
    case Format::Xml:
      return readXml(text);
    case Format::Non:
      return readNon(text);
    case Format::Nin:
      return readNin(text);
    case Format::Console:
    case Format::Tournament:
    case Format::Picture:
      break;
  }
  return readConsole(text);
}

std::vector<Entry> readPuzzles(std::string_view text, std::string_view fileName,
                               std::optional<Format> format) {
  std::vector<Entry> entries(1);
  try {
    if (!format) {
      entries[0].puzzle = readPuzzle(text, fileName);
    } else {
      if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
      switch (*format) {
        case Format::Xml:
          entries[0].puzzle = readXml(text);
          break;
        case Format::Non:
          entries[0].puzzle = readNon(text);
          break;
        case Format::Nin:
          entries[0].puzzle = readNin(text);
          break;
        case Format::Console:
        case Format::Tournament:
        case Format::Picture:
          entries[0].puzzle = readConsole(text);
          break;
      }
    }
  } catch (const FormatError& failure) {
    entries[0].error = failure.what();
  }
  return entries;
}
}  // namespace checker
