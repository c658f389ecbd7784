// The writers of every format the checker reads, for one puzzle or a set.
#include <ostream>
#include <sstream>
#include <stdexcept>
#ifdef NONOGRAM_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include "checker/Formats.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;
using nonogram::Cell;
using nonogram::LineDefinition;

namespace {

// Writes no line end; the caller adds it. A written 0 reads back as an empty definition, because
// readCounts drops zeros.
void writeCounts(std::ostream& out, const LineDefinition& definition, const char* separator,
                 bool zeroWhenEmpty) {
  if (definition.empty() && zeroWhenEmpty) out << '0';
  for (std::size_t i = 0; i < definition.size(); ++i) {
    if (i != 0) out << separator;
    out << definition[i];
  }
}

// A cell that is neither black nor white becomes '?', which readGoal refuses when it is given the
// same two characters.
char pictureChar(Cell cell, char black, char white) {
  return cell == Cell::Black ? black : cell == Cell::White ? white : '?';
}

// A .non string: quoted, with what the reader would take for an escape, a reference or a line
// end written so that it reads back as itself.
void writeString(std::ostream& out, std::string_view text) {
  out << '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      // Without this a title holding the literal text "&lt;" would come back as "<". Written as
      // "&amp;lt;", it is decoded once and gives "&lt;" again.
      case '&':
        out << "&amp;";
        break;
      // A raw line end would spread the string over two lines; decodeEntities turns the reference
      // back into the character.
      case '\n':
        out << "&#10;";
        break;
      case '\r':
        out << "&#13;";
        break;
      default:
        out << c;
    }
  }
  out << '"';
}

// An SPDX licence code, written bare as authors do.
bool isLicenceCode(std::string_view text) {
  // An empty text is no code. "CC-BY-4.0" passes and is written bare, while "CC BY 4.0" holds
  // blanks and gets quotes.
  return !text.empty() &&
         text.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.+-") ==
             std::string_view::npos;
}

void writeNon(std::ostream& out, const Puzzle& puzzle) {
  const std::pair<const char*, const std::string*> strings[] = {
      {"title", &puzzle.title}, {"by", &puzzle.author}, {"copyright", &puzzle.copyright}};
  for (const auto& [keyword, value] : strings) {
    // An empty string means the puzzle has no such entry, so the keyword is left out too.
    if (value->empty()) continue;
    out << keyword << ' ';
    writeString(out, *value);
    out << '\n';
  }
  if (!puzzle.license.empty()) {
    out << "license ";
    if (isLicenceCode(puzzle.license)) {
      out << puzzle.license;
    } else {
      writeString(out, puzzle.license);
    }
    out << '\n';
  }
  // The width is the number of column clues and the height the number of row clues.
  out << "width " << puzzle.cols.size() << "\nheight " << puzzle.rows.size() << "\n\nrows\n";
  for (const auto& definition : puzzle.rows) writeCounts(out, definition, ",", true), out << '\n';
  out << "\ncolumns\n";
  for (const auto& definition : puzzle.cols) writeCounts(out, definition, ",", true), out << '\n';
  if (puzzle.goal) {
    out << "\ngoal \"";
    // The rows follow each other without a break, the form readGoal takes: a goal of 2 rows and 3
    // columns is 6 characters.
    for (const Cell cell : puzzle.goal->cells) out << pictureChar(cell, '1', '0');
    out << "\"\n";
  }
}

// The format states no size: readBlock takes half of a block's lines as columns and half as rows,
// so other shapes could not be read back. The test comes before the first output, so a refused
// puzzle leaves no partial block.
void writeTournament(std::ostream& out, const Puzzle& puzzle, std::size_t number) {
  if (puzzle.rows.size() != puzzle.cols.size()) {
    throw std::invalid_argument("writePuzzle: a tournament puzzle is square");
  }
  out << '$' << number << '\n';
  // The columns have to come first, since readBlock gives the first half of the lines to them.
  for (const auto* definitions : {&puzzle.cols, &puzzle.rows}) {
    for (const auto& definition : *definitions) {
      // An empty definition becomes an empty line, which still counts as a clue line. Leaving it
      // out would shift the later clues and upset the halving.
      writeCounts(out, definition, "\t", false);
      out << '\n';
    }
  }
}

#ifdef NONOGRAM_HAVE_PUGIXML
// The node handles refer into the document that owns `set`, so what is appended here lives as long
// as that document.
void appendXml(pugi::xml_node& set, const Puzzle& puzzle) {
  pugi::xml_node node = set.append_child("puzzle");
  node.append_attribute("type") = "grid";
  node.append_attribute("defaultcolor") = "black";
  if (!puzzle.title.empty()) node.append_child("title").text() = puzzle.title.c_str();
  if (!puzzle.author.empty()) node.append_child("author").text() = puzzle.author.c_str();
  if (!puzzle.copyright.empty()) {
    node.append_child("copyright").text() = puzzle.copyright.c_str();
  }
  // These symbols are the ones the goal image below is drawn with, so the two places have to
  // change together.
  for (const auto& [name, symbol] : {std::pair{"white", "."}, std::pair{"black", "X"}}) {
    pugi::xml_node color = node.append_child("color");
    color.append_attribute("name") = name;
    color.append_attribute("char") = symbol;
  }
  for (const auto* definitions : {&puzzle.cols, &puzzle.rows}) {
    pugi::xml_node clues = node.append_child("clues");
    // Comparing addresses tells which of the two lists this pass is writing.
    clues.append_attribute("type") = definitions == &puzzle.rows ? "rows" : "columns";
    // A definition without runs still gets its line element, with no count inside, so the number
    // of lines stays the size of the puzzle.
    for (const auto& definition : *definitions) {
      pugi::xml_node line = clues.append_child("line");
      for (const std::int32_t value : definition) line.append_child("count").text() = value;
    }
  }
  if (puzzle.goal) {
    pugi::xml_node solution = node.append_child("solution");
    solution.append_attribute("type") = "goal";
    // The image starts with a line end so that each row stands on a line of its own, framed by
    // bars: a black cell and a white one give "|X.|".
    std::string image = "\n";
    for (nonogram::Index r = 0; r < puzzle.goal->rows; ++r) {
      image += '|';
      for (const Cell cell : puzzle.goal->row(r)) image += pictureChar(cell, 'X', '.');
      image += "|\n";
    }
    solution.append_child("image").text() = image.c_str();
  }
}

// One puzzle and many take the same path, so a single puzzle is also wrapped in a puzzleset.
void writeXml(std::ostream& out, std::span<const Puzzle> puzzles) {
  pugi::xml_document document;
  pugi::xml_node set = document.append_child("puzzleset");
  for (const Puzzle& puzzle : puzzles) appendXml(set, puzzle);
  // Through pugixml's own writer interface rather than a std::ostream, so that the library
  // serves whichever C++ runtime it was built with.
  struct StreamWriter : pugi::xml_writer {
    // Only a reference is kept, which suffices because the writer is used up by the save below,
    // while `out` still exists.
    std::ostream& stream;
    explicit StreamWriter(std::ostream& to) : stream(to) {}
    void write(const void* data, std::size_t size) override {
      stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
  } writer(out);
  document.save(writer, "  ");
}
#else
// Built without pugixml: the web page's module, whose page writes XML itself.
void writeXml(std::ostream& /*out*/, std::span<const Puzzle> /*puzzles*/) {
  // Throwing makes a request for XML fail visibly instead of returning an empty text.
  throw std::invalid_argument("writePuzzle: XML is not written here");
}
#endif

}  // namespace

std::string writePuzzle(const Puzzle& puzzle, Format format) {
  if (puzzle.colour) throw std::invalid_argument("writePuzzle: colour puzzles are not written");
  std::ostringstream out;
  switch (format) {
    case Format::Console:
      // Gives two lines, rows then columns, with commas between definitions and blanks between
      // runs. An empty definition leaves nothing between its commas: 3 1, none and 2 become "3
      // 1,,2".
      for (const auto* definitions : {&puzzle.rows, &puzzle.cols}) {
        for (std::size_t i = 0; i < definitions->size(); ++i) {
          if (i != 0) out << ',';
          writeCounts(out, (*definitions)[i], " ", false);
        }
        out << '\n';
      }
      break;
    case Format::Non:
      writeNon(out, puzzle);
      break;
    case Format::Nin:
      // The columns are named first here, yet the row clues come first below.
      out << puzzle.cols.size() << ' ' << puzzle.rows.size() << '\n';
      for (const auto* definitions : {&puzzle.rows, &puzzle.cols}) {
        for (const auto& definition : *definitions) {
          writeCounts(out, definition, " ", true);
          out << '\n';
        }
      }
      break;
    case Format::Tournament:
      writeTournament(out, puzzle, 1);
      break;
    case Format::Picture:
      // The goal picture in the console program's characters; a puzzle without one has none.
      if (!puzzle.goal) throw std::invalid_argument("writePuzzle: a picture needs the goal");
      for (nonogram::Index r = 0; r < puzzle.goal->rows; ++r) {
        // Here '.' is the filled cell, the reverse of the XML image, where it is the white one.
        for (const Cell cell : puzzle.goal->row(r)) out << pictureChar(cell, '.', '#');
        out << '\n';
      }
      break;
    case Format::Xml:
      // A span of length 1 over the caller's puzzle, so nothing is copied.
      writeXml(out, std::span<const Puzzle>(&puzzle, 1));
      break;
  }
  return out.str();
}

// Formats that can hold a set return from inside the switch; the others leave it and go on to
// writePuzzle, provided there is exactly one puzzle.
std::string writePuzzles(std::span<const Puzzle> puzzles, Format format) {
  std::ostringstream out;
  switch (format) {
    case Format::Non:
      for (std::size_t i = 0; i < puzzles.size(); ++i) {
        // The separator stands only between puzzles, so a set of one has the same text as the
        // puzzle alone.
        if (i != 0) out << "====\n";
        writeNon(out, puzzles[i]);
      }
      return out.str();
    case Format::Tournament:
      // Blocks are numbered by position from 1, whatever numbers the puzzles may have been read
      // with.
      for (std::size_t i = 0; i < puzzles.size(); ++i) writeTournament(out, puzzles[i], i + 1);
      return out.str();
    case Format::Xml:
      writeXml(out, puzzles);
      return out.str();
    case Format::Console:
    case Format::Nin:
    case Format::Picture:
      break;
  }
  // Refuses an empty span as well as several puzzles, which front() below depends on.
  if (puzzles.size() != 1) {
    throw std::invalid_argument(std::string("writePuzzles: the ") + formatName(format) +
                                " format holds one puzzle");
  }
  return writePuzzle(puzzles.front(), format);
}

}  // namespace checker
