// Pictures read as puzzles: text grids by hand, PBM, PNG and GIF written here from random
// pictures and read back, the content sniffing beside the other formats, and broken files.
#include "checker/formats/Picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "checker/Formats.h"
#include "reference/Enumeration.h"

#ifdef NONOGRAM_HAVE_PNG
#include <png.h>
#include <zlib.h>
#endif
#ifdef NONOGRAM_HAVE_GIF
#include <gif_lib.h>
#endif

namespace {

using checker::Format;
using checker::FormatError;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

using Clues = std::vector<LineDefinition>;

// A picture as the tests draw it: rows of 'X' (filled) and '.' (empty).
using Drawing = std::vector<std::string>;

// Only Black becomes 'X'; White and Unknown alike come out as '.', so the result does not show
// whether an empty cell was decided.
Drawing drawingOf(const Grid& grid) {
  Drawing drawing;
  for (std::size_t r = 0; r < grid.rows; ++r) {
    std::string row;
    for (const Cell cell : grid.row(r)) row += cell == Cell::Black ? 'X' : '.';
    drawing.push_back(row);
  }
  return drawing;
}

// A slash closes each row, so the shape counts in a comparison as well as the cells: {"X.", ".X"}
// gives "X./.X/" and {"X..X"} gives "X..X/".
std::string shown(const Drawing& drawing) {
  std::string text;
  for (const std::string& row : drawing) text += row + "/";
  return text;
}

// The clues of a drawing, line by line through the reference's run counter.
void expectCluesOf(const Drawing& drawing, const checker::Puzzle& puzzle) {
  // The width is that of the first row, and the column loop indexes each row up to it, so the
  // drawing has to be rectangular.
  const std::size_t height = drawing.size();
  const std::size_t width = drawing.empty() ? 0 : drawing[0].size();
  // Asserted, because the loops index `puzzle.rows` and `puzzle.cols` by the drawing's size. A
  // failed ASSERT returns from this function alone; the calling test goes on after it.
  ASSERT_EQ(puzzle.rows.size(), height);
  ASSERT_EQ(puzzle.cols.size(), width);
  for (std::size_t r = 0; r < height; ++r) {
    std::vector<Cell> line;
    for (const char c : drawing[r]) line.push_back(c == 'X' ? Cell::Black : Cell::White);
    EXPECT_EQ(puzzle.rows[r], reference::blackRuns(line)) << "row " << r;
  }
  for (std::size_t c = 0; c < width; ++c) {
    std::vector<Cell> line;
    for (std::size_t r = 0; r < height; ++r) {
      line.push_back(drawing[r][c] == 'X' ? Cell::Black : Cell::White);
    }
    EXPECT_EQ(puzzle.cols[c], reference::blackRuns(line)) << "column " << c;
  }
}

// Goal picture and clues are compared with the drawing separately, so a reader that keeps the
// right picture but counts its runs wrongly is caught too. The goal is asserted first because the
// next check dereferences it.
void expectPicture(const Drawing& drawing, const checker::Puzzle& puzzle) {
  EXPECT_EQ(puzzle.format, Format::Picture);
  ASSERT_TRUE(puzzle.goal.has_value());
  EXPECT_EQ(shown(drawingOf(*puzzle.goal)), shown(drawing));
  expectCluesOf(drawing, puzzle);
}

// One density holds for the whole picture. At 0 no draw from 0 to 99 lies below it and the picture
// is blank; at 100 each draw does and it is solid. Sides start at 1, so callers may read
// `drawing[0]`.
Drawing randomDrawing(std::mt19937& random, std::size_t maxSide) {
  std::uniform_int_distribution<std::size_t> side(1, maxSide);
  const std::size_t width = side(random);
  const std::size_t height = side(random);
  const unsigned density = std::uniform_int_distribution<unsigned>(0, 100)(random);
  Drawing drawing(height, std::string(width, '.'));
  for (std::string& row : drawing) {
    for (char& c : row)
      c = std::uniform_int_distribution<unsigned>(0, 99)(random) < density ? 'X' : '.';
  }
  return drawing;
}

// The clues are written out by hand, so the expected values do not rest on the run counter behind
// `expectCluesOf`. A mark can change its meaning with the alphabet: '.' is empty beside X but
// filled beside '#', so ".#." has the clue 1 1. An empty line has an empty clue, not a 0.
TEST(CheckerPicture, TextPicturesInEachAlphabet) {
  const struct {
    const char* name;
    std::string text;
    Clues rows;
    Clues cols;
    Drawing picture;
  } cases[] = {
      {"X and dots",
       "X.X\n.X.\nXXX\n",
       {{1, 1}, {1}, {3}},
       {{1, 1}, {2}, {1, 1}},
       {"X.X", ".X.", "XXX"}},
      {"lower-case x, dashes and spaces", "x-\n x\n", {{1}, {1}}, {{1}, {1}}, {"X.", ".X"}},
      {"the X alphabet with only dashes", "--\n--\n", {{}, {}}, {{}, {}}, {"..", ".."}},
      {"one row of X", "XX.XXX", {{2, 3}}, {{1}, {1}, {}, {1}, {1}, {1}}, {"XX.XXX"}},
      {"binary", "110\n011\n", {{2}, {2}}, {{1}, {2}, {1}}, {"XX.", ".XX"}},
      {"binary, CR LF and blank lines after",
       "10\r\n01\r\n\r\n\n",
       {{1}, {1}},
       {{1}, {1}},
       {"X.", ".X"}},
      {"the console program's grid", ".#.\n...\n", {{1, 1}, {3}}, {{2}, {1}, {2}}, {"X.X", "XXX"}},
      {"one column of dots", ".\n#\n.\n", {{1}, {}, {1}}, {{1, 1}}, {"X", ".", "X"}},
      {"a byte order mark", "\xEF\xBB\xBF#.\n", {{1}}, {{}, {1}}, {".X"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Called directly, without the content sniffing, which by the test below would leave a single
    // row such as "XX.XXX" to the console format.
    const checker::Puzzle puzzle = checker::readPicture(c.text);
    EXPECT_EQ(puzzle.rows, c.rows);
    EXPECT_EQ(puzzle.cols, c.cols);
    expectPicture(c.picture, puzzle);
  }
}

// What content sniffing takes for a picture, and what it leaves to the other formats.
TEST(CheckerPicture, SniffingLeavesTheOtherFormatsAlone) {
  // Near pairs mark the boundary: "01\n01\n" is a picture, while "10\n1\n", with rows of unequal
  // length, stays two lines of clues. "X.\nXX.\n" is uneven too and still taken, which leaves the
  // fault for the picture reader to report. Content also wins over the file name, as ".#\n#.\n"
  // named a.nin shows.
  const struct {
    const char* text;
    const char* fileName;
    Format format;
  } cases[] = {
      {"3,1,3\n1 1,3,1 1\n", "", Format::Console},
      {"1\n1\n", "", Format::Console},
      {"10\n1\n", "", Format::Console},
      {"11\n", "", Format::Console},
      {"0,2 0\r\n,1 0x1\r\n", "", Format::Console},
      {"2 2\n1\n1\n1\n1\n", "", Format::Nin},
      {"1 1\n1\n1\n", "", Format::Nin},
      {"width 2\nheight 1\nrows\n1\ncolumns\n1\n0\ngoal \"10\"\n", "", Format::Non},
      {"<puzzle/>", "", Format::Xml},
      {"", "", Format::Console},
      {"  \n  \n", "", Format::Console},
      {"..?\n...\n", "", Format::Console},
      {"X#\n", "", Format::Console},
      {"01\n01\n", "", Format::Picture},
      {"10\n01\n", "a.txt", Format::Picture},
      {".#\n#.\n", "a.nin", Format::Picture},
      {"X.\nXX.\n", "", Format::Picture},
      {"x\n", "", Format::Console},
      {"X.\nX\n", "", Format::Console},
      {"XX.XXX\n", "", Format::Console},
      {"--\n--\n", "", Format::Picture},
      {"..\n", "", Format::Console},
      {".\n#\n", "", Format::Console},
      {"P1\n1 1\n1\n", "", Format::Picture},
      {"P4 1 1\n\x80", "", Format::Picture},
      {"P1#\n1 1 1", "", Format::Picture},
      {"P2\n1 1\n1\n", "", Format::Console},
      {"\x89PNG\r\n\x1a\n", "", Format::Picture},
      {"GIF87a", "", Format::Picture},
      {"GIF89a", "", Format::Picture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" named \"" << c.fileName << '"');
    EXPECT_EQ(checker::detectFormat(c.text, c.fileName), c.format);
    EXPECT_EQ(checker::looksLikePicture(c.text), c.format == Format::Picture);
  }
}

TEST(CheckerPicture, ReadPuzzlesTakesAPictureByDetectionOrByName) {
  for (const std::optional<Format> format :
       {std::optional<Format>{}, std::optional{Format::Picture}}) {
    const std::vector<checker::Entry> entries = checker::readPuzzles(".#\n#.\n", "", format);
    ASSERT_EQ(entries.size(), 1U);
    ASSERT_TRUE(entries[0].puzzle.has_value()) << entries[0].error;
    expectPicture({"X.", ".X"}, *entries[0].puzzle);
  }
  // Named, a text that sniffing leaves alone is read as a picture, and its fault is named.
  const std::vector<checker::Entry> entries = checker::readPuzzles("1\n1\n", "", Format::Picture);
  // Detection gives this text to the console format, as the table above has it. Named as a picture
  // it is in the binary alphabet: two rows of one filled cell.
  expectPicture({"X", "X"}, *entries[0].puzzle);
  // `readPuzzles` hands the fault back in the entry's `error`, where `readPicture` throws a
  // `FormatError`.
  EXPECT_EQ(checker::readPuzzles("..?\n", "", Format::Picture)[0].error,
            "row 1, column 3: \"?\" is not a cell of this picture ('.' filled, '#' empty)");
}

// --- PBM, written here ---

std::string plainPbm(const Drawing& drawing, std::mt19937& random) {
  // PBM puts the width before the height. The comment line in between makes the reader skip from
  // '#' to the end of the line.
  std::string text = "P1\n# drawn by the test\n" + std::to_string(drawing[0].size()) + " " +
                     std::to_string(drawing.size()) + "\n";
  // Plain PBM lets its digits stand apart or run together. One draw settles it for the whole
  // picture, so both layouts turn up over the rounds.
  const bool spaced = random() % 2 == 0;
  for (const std::string& row : drawing) {
    for (const char c : row) {
      text += c == 'X' ? '1' : '0';
      if (spaced) text += ' ';
    }
    text += '\n';
  }
  return text;
}

// Pixels are packed eight to a byte and each row starts on a new byte: 8 columns take (8 + 7) / 8
// = 1 byte, 9 take 2, with the spare low bits left 0. Exactly one whitespace byte may follow the
// height, since a second would count as pixels.
std::string rawPbm(const Drawing& drawing) {
  std::string bytes = "P4 " + std::to_string(drawing[0].size()) + "\t#size\n" +
                      std::to_string(drawing.size()) + "\n";
  for (const std::string& row : drawing) {
    std::string packed((row.size() + 7) / 8, '\0');
    for (std::size_t c = 0; c < row.size(); ++c) {
      // The leftmost pixel is the high bit: column 9 goes into byte 1 as 0x80 >> 1 = 0x40.
      if (row[c] == 'X') packed[c / 8] = static_cast<char>(packed[c / 8] | (0x80 >> (c % 8)));
    }
    bytes += packed;
  }
  return bytes;
}

// Both encodings of one drawing have to read back the same. Sides up to 20 give widths that fill
// their last byte and widths that do not, and the fixed seed brings a failing round up again on a
// rerun.
TEST(CheckerPicture, PbmWrittenAndReadBack) {
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    const Drawing drawing = randomDrawing(random, 20);
    SCOPED_TRACE(shown(drawing));
    for (const std::string& bytes : {plainPbm(drawing, random), rawPbm(drawing)}) {
      ASSERT_TRUE(checker::looksLikePicture(bytes));
      expectPicture(drawing, checker::readPicture(bytes));
    }
  }
}

// --- PNG and GIF, written with the libraries' encoders ---

#ifdef NONOGRAM_HAVE_PNG
// A PNG of gray and alpha pairs, row-major.
std::string pngOf(std::size_t width, std::size_t height, const std::vector<png_byte>& grayAlpha) {
  png_image image;
  // libpng's simplified interface wants this structure zeroed and its version set before use. The
  // format below means two bytes a pixel, so `grayAlpha` must hold 2 * width * height of them.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GA;
  png_alloc_size_t size = 0;
  // The first call only asks for the size; the second writes the file and puts the count it used
  // back into `size`. These are EXPECTs because ASSERT's bare return does not compile in a
  // function that returns a value.
  EXPECT_NE(png_image_write_get_memory_size(image, size, 0, grayAlpha.data(), 0, nullptr), 0);
  std::string bytes(size, '\0');
  EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, grayAlpha.data(), 0, nullptr),
            0)
      << image.message;
  bytes.resize(size);
  return bytes;
}

TEST(CheckerPicture, PngWrittenAndReadBack) {
  std::mt19937 random(2);
  for (int round = 0; round < 200; ++round) {
    Drawing drawing = randomDrawing(random, 20);
    std::vector<png_byte> grayAlpha;
    for (std::string& row : drawing) {
      for (char& c : row) {
        // Any dark gray is filled and any light gray empty; a transparent pixel is empty.
        const bool transparent = random() % 8 == 0;
        // The gray is picked from the cell before transparency clears it, so some dark pixels
        // carry alpha 0 and must still read as empty. `drawing` is the expected picture only once
        // this loop has finished.
        const auto gray = static_cast<png_byte>(c == 'X' ? random() % 128 : 128 + random() % 128);
        grayAlpha.push_back(gray);
        grayAlpha.push_back(transparent ? 0 : 255);
        if (transparent) c = '.';
      }
    }
    SCOPED_TRACE(shown(drawing));
    const std::string bytes = pngOf(drawing[0].size(), drawing.size(), grayAlpha);
    ASSERT_TRUE(checker::looksLikePicture(bytes));
    expectPicture(drawing, checker::readPicture(bytes));
  }
}

// Colours and half-transparent pixels on either side of the threshold.
TEST(CheckerPicture, PngColoursAgainstTheThreshold) {
  // The numbers in the names are the gray a pixel comes to on white: red is 0.299 * 255, about 76,
  // and filled; green is about 150 and empty. Black at alpha 128 leaves 255 - 128 = 127, just
  // filled, and at alpha 127 it leaves 128, just empty.
  const struct {
    const char* name;
    png_byte red, green, blue, alpha;
    bool filled;
  } cases[] = {
      {"black", 0, 0, 0, 255, true},
      {"gray 127", 127, 127, 127, 255, true},
      {"gray 128", 128, 128, 128, 255, false},
      {"white", 255, 255, 255, 255, false},
      {"red (76)", 255, 0, 0, 255, true},
      {"green (150)", 0, 255, 0, 255, false},
      {"blue (29)", 0, 0, 255, 255, true},
      {"yellow (226)", 255, 255, 0, 255, false},
      {"black, half opaque (127)", 0, 0, 0, 128, true},
      {"black, a little less (128)", 0, 0, 0, 127, false},
      {"black, transparent", 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const png_byte pixels[] = {c.red, c.green, c.blue, c.alpha, 255, 255, 255, 255};
    png_alloc_size_t size = 0;
    ASSERT_NE(png_image_write_get_memory_size(image, size, 0, pixels, 0, nullptr), 0);
    std::string bytes(size, '\0');
    ASSERT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr), 0);
    expectPicture({c.filled ? "X." : ".."}, checker::readPicture(bytes));
  }
}
#endif

#ifdef NONOGRAM_HAVE_GIF
// giflib passes its output here piece by piece. `UserData` is the pointer given to `EGifOpen`, so
// that string has to outlive the encoder. Returning less than `length` would tell giflib that the
// write failed.
int appendGifBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return length;
}

// `gifOf` encodes this as given: whoever fills it keeps the image on the screen, the pixel values
// below the number of colours, and width * height entries in `pixels`.
struct GifPicture {
  int screenWidth = 0;
  int screenHeight = 0;
  int left = 0;  // of the image on the screen
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<GifColorType> colors;  // a power of two of them
  bool localColors = false;
  // giflib's constant is -1, which no pixel value equals, so comparing a pixel with this field
  // needs no separate case for opaque images.
  int transparent = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
  std::vector<GifPixelType> pixels;  // width * height, row-major
};

std::string gifOf(const GifPicture& picture) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, appendGifBytes, &error);
  EXPECT_NE(gif, nullptr);
  // giflib returns null unless the number of colours is a power of two. The encoder keeps copies
  // of its own, so this map stays ours and is freed at the end.
  ColorMapObject* colors =
      GifMakeMapObject(static_cast<int>(picture.colors.size()), picture.colors.data());
  EXPECT_NE(colors, nullptr);
  // Must come before the screen descriptor, which is written together with the signature.
  // Transparency needs the GIF89a signature that this selects.
  EGifSetGifVersion(gif, true);
  // The one table goes either here, for the whole file, or on the image descriptor below, so the
  // reader has to look in both places.
  EXPECT_EQ(EGifPutScreenDesc(gif, picture.screenWidth, picture.screenHeight, 8, 0,
                              picture.localColors ? nullptr : colors),
            GIF_OK);
  if (picture.transparent != NO_TRANSPARENT_COLOR) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = picture.transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
              GIF_OK);
  }
  EXPECT_EQ(EGifPutImageDesc(gif, picture.left, picture.top, picture.width, picture.height,
                             picture.interlaced, picture.localColors ? colors : nullptr),
            GIF_OK);
  std::vector<int> order;
  if (picture.interlaced) {
    // The interlace flag reorders nothing by itself: `EGifPutLine` stores rows as they come, so
    // they are sent in the format's four passes. A height of 5 gives 0, 4, 2, 1, 3.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int r = start; r < picture.height; r += step) order.push_back(r);
    }
  } else {
    for (int r = 0; r < picture.height; ++r) order.push_back(r);
  }
  const auto width = static_cast<std::size_t>(picture.width);
  for (const int r : order) {
    const auto row = static_cast<std::size_t>(r);
    std::vector<GifPixelType> line(&picture.pixels[row * width],
                                   &picture.pixels[row * width] + width);
    EXPECT_EQ(EGifPutLine(gif, line.data(), picture.width), GIF_OK);
  }
  // Closing writes the trailer and releases the encoder, so `bytes` is complete only after this
  // call.
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(colors);
  return bytes;
}

TEST(CheckerPicture, GifWrittenAndReadBack) {
  std::mt19937 random(3);
  const auto below = [&random](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
  };
  for (int round = 0; round < 200; ++round) {
    GifPicture picture;
    picture.screenWidth = 1 + below(20);
    picture.screenHeight = 1 + below(20);
    // Mostly an image that fills the screen; now and then a smaller one somewhere on it.
    const bool whole = below(3) != 0;
    picture.left = whole ? 0 : below(picture.screenWidth);
    picture.top = whole ? 0 : below(picture.screenHeight);
    // The offset limits the size, which keeps the image on the screen: with a screen 20 wide and
    // left 15, the width is 1 to 5. As `left` is less than the screen's width, `below` gets at
    // least 1, as its range needs.
    picture.width = whole ? picture.screenWidth : 1 + below(picture.screenWidth - picture.left);
    picture.height = whole ? picture.screenHeight : 1 + below(picture.screenHeight - picture.top);
    picture.colors.resize(std::size_t{1} << (1 + below(8)));
    for (GifColorType& color : picture.colors) {
      // Equal parts make each colour a gray, so that the red part alone can decide below which
      // cells are filled.
      color.Red = color.Green = color.Blue = static_cast<GifByteType>(below(256));
    }
    picture.localColors = below(2) == 0;
    if (below(2) == 0) picture.transparent = below(static_cast<int>(picture.colors.size()));
    picture.interlaced = below(3) == 0;
    for (int i = 0; i < picture.width * picture.height; ++i) {
      picture.pixels.push_back(
          static_cast<GifPixelType>(below(static_cast<int>(picture.colors.size()))));
    }
    // Starts as an empty screen: what the image does not cover stays '.', and so do its
    // transparent pixels. The goal must have the size of the screen, not of the image.
    Drawing drawing(static_cast<std::size_t>(picture.screenHeight),
                    std::string(static_cast<std::size_t>(picture.screenWidth), '.'));
    const auto width = static_cast<std::size_t>(picture.width);
    const auto left = static_cast<std::size_t>(picture.left);
    const auto top = static_cast<std::size_t>(picture.top);
    for (std::size_t r = 0; r < static_cast<std::size_t>(picture.height); ++r) {
      for (std::size_t c = 0; c < width; ++c) {
        const int index = picture.pixels[r * width + c];
        if (index != picture.transparent &&
            picture.colors[static_cast<std::size_t>(index)].Red < 128) {
          drawing[top + r][left + c] = 'X';
        }
      }
    }
    SCOPED_TRACE(testing::Message() << shown(drawing) << " image at " << picture.left << ","
                                    << picture.top << (picture.interlaced ? " interlaced" : ""));
    const std::string bytes = gifOf(picture);
    ASSERT_TRUE(checker::looksLikePicture(bytes));
    expectPicture(drawing, checker::readPicture(bytes));
  }
}
#endif

// --- Broken files ---

[[maybe_unused]] std::string withSize(std::string bytes, std::size_t at, unsigned width,
                                      unsigned height, bool bigEndian32) {
  // PNG keeps a size in four bytes, high byte first, and GIF in two, low byte first: 5000 is
  // 0x1388, written 00 00 13 88 or 88 13.
  const auto put = [&](std::size_t pos, unsigned value, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = bigEndian32 ? 8 * (size - 1 - i) : 8 * i;
      bytes[pos + static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
    }
  };
  const int size = bigEndian32 ? 4 : 2;
  put(at, width, size);
  put(at + static_cast<std::size_t>(size), height, size);
  return bytes;
}

TEST(CheckerPicture, BrokenPicturesNameTheirFault) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;  // exact, or a prefix when it ends in "..."
  };
  // The messages count rows and columns from 1 but bytes from 0: in "P1 x 1" the x is byte 3. Nine
  // columns of raw PBM take 2 bytes a row, so four bytes fill two rows and the pixels end in row
  // 3.
  std::vector<Case> cases = {
      {"ragged rows", "XX.\nX.\n", "row 2 has 2 cells, row 1 has 3"},
      {"a blank row between", "XX\n\nXX\n", "row 2 has 0 cells, row 1 has 2"},
      {"a row of one cell short", "X.\nX\n", "row 2 has 1 cell, row 1 has 2"},
      {"a mark of another alphabet", "X.\n.#\n",
       "row 2, column 2: \"#\" is not a cell of this picture (X or x filled, '.', '-' or ' ' "
       "empty)"},
      {"binary with a 2", "10\n12\n",
       "row 2, column 2: \"2\" is not a cell of this picture (1 filled, 0 empty)"},
      {"nothing", "\n\n", "the picture has no rows"},
      {"a text too wide", std::string(65537, 'X'), "the picture is too large: 65537 x 1"},
      {"PBM without a size", "P1\n# only a comment", "PBM: the header ends before the width"},
      {"PBM without a height", "P4 3", "PBM: the header ends before the height"},
      {"PBM with a word for the width", "P1 x 1", "PBM at byte 3: expected the width, found \"x\""},
      {"PBM of no columns", "P1\n0 3\n", "the picture is empty: 0 x 3"},
      {"PBM too large", "P4\n5000 5000\n", "the picture is too large: 5000 x 5000"},
      {"PBM of a side too long", "P4\n70000 1\n", "the picture is too large: 70000 x 1"},
      {"PBM of a size past any integer", "P1 99999999999999999999999 1 1",
       "the picture is too large: 99999999999999999999999 x 1"},
      {"plain PBM cut short", "P1\n2 2\n0 1 1\n", "PBM: the pixels end in row 2 of 2"},
      {"plain PBM with a 2", "P1\n2 2\n0 2 1 1", "PBM at byte 9: \"2\" is not a pixel (0 or 1)"},
      {"raw PBM cut short", "P4\n9 3\n\xff\x80\xff\x80", "PBM: the pixels end in row 3 of 3"},
      {"raw PBM without its pixels", "P4\n9 3", "PBM: the pixels end in row 1 of 3"},
      {"raw PBM with no space after the height", "P4 1 1x",
       "PBM at byte 6: expected a space after the height"},
  };
#ifdef NONOGRAM_HAVE_PNG
  {
    const std::string png = pngOf(3, 2, std::vector<png_byte>(12, 0));
    cases.push_back({"PNG of its signature alone", png.substr(0, 8), "PNG: ..."});
    // Twenty bytes are the signature (8), the header chunk's length and type (4 each) and the
    // width, so the cut falls before the height.
    cases.push_back({"PNG cut in its header", png.substr(0, 20), "PNG: ..."});
    cases.push_back({"PNG cut in its pixels", png.substr(0, png.size() - 20), "PNG: ..."});
    // A header of another size, its checksum made right so that only the size is wrong.
    const auto resized = [&png](unsigned width, unsigned height) {
      std::string bytes = withSize(png, 16, width, height, true);
      // A PNG chunk's checksum covers its type and data, here 4 + 13 = 17 bytes from byte 12, and
      // follows them at 12 + 17 = 29, high byte first. Left as it was, it would be a second fault
      // in the file.
      const unsigned crc =
          static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17));
      for (int i = 0; i < 4; ++i) {
        bytes[29 + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
      }
      return bytes;
    };
    cases.push_back({"PNG too wide", resized(70000, 1), "the picture is too large: 70000 x 1"});
    cases.push_back(
        {"PNG too large", resized(5000, 5000), "the picture is too large: 5000 x 5000"});
    cases.push_back({"PNG wider than libpng takes", resized(0x7FFFFFFF, 0x7FFFFFFF), "PNG: ..."});
    cases.push_back({"PNG of no rows", resized(3, 0), "PNG: ..."});
  }
#else
  cases.push_back({"PNG", "\x89PNG\r\n\x1a\n", "PNG pictures need libpng, which this build lacks"});
#endif
#ifdef NONOGRAM_HAVE_GIF
  {
    GifPicture picture;
    picture.screenWidth = picture.width = 7;
    picture.screenHeight = picture.height = 5;
    picture.colors = {{0, 0, 0}, {255, 255, 255}};
    picture.pixels.assign(35, 1);
    const std::string gif = gifOf(picture);
    cases.push_back({"GIF of its signature alone", gif.substr(0, 6), "GIF: ..."});
    cases.push_back({"GIF cut in its pixels", gif.substr(0, gif.size() - 8), "GIF: ..."});
    // The signature (6), the screen descriptor (7) and two colours of 3 bytes make 19, so nothing
    // of the image is left.
    cases.push_back({"GIF cut after its colours", gif.substr(0, 19), "GIF: ..."});
    cases.push_back({"GIF of a large screen", withSize(gif, 6, 65535, 65535, false),
                     "the picture is too large: 65535 x 65535"});
    cases.push_back(
        {"GIF of an empty screen", withSize(gif, 6, 0, 5, false), "the picture is empty: 0 x 5"});
    // The image descriptor follows the 13 bytes of the screen and 6 of its colours.
    ASSERT_EQ(gif[19], ',');
    // Past the ',' at 19 come two bytes each for left and top, which puts the width at 24. The
    // screen keeps its 7 x 5, so the size refused is the image's own.
    cases.push_back({"GIF of a large image", withSize(gif, 24, 5000, 5000, false),
                     "the picture is too large: 5000 x 5000"});
    cases.push_back({"GIF of no image", gif.substr(0, 19) + ";", "GIF: the file holds no image"});
    std::string noColors = gif.substr(0, 13) + gif.substr(19);
    noColors[10] = 0;  // no table on the screen, and none on the image
    cases.push_back({"GIF without colours", noColors, "GIF: the image has no colour table"});
    // Pixels of colour 3 drawn with four colours, then the last two of them taken away.
    picture.colors = {{0, 0, 0}, {255, 255, 255}, {1, 1, 1}, {2, 2, 2}};
    picture.pixels.assign(35, 3);
    std::string outside = gifOf(picture);
    // The table of four colours fills bytes 13 to 24. Keeping 19 bytes and going on from 25 leaves
    // its first two; clearing the low three bits of byte 10 then declares a table of two, so the
    // pixels still say 3.
    outside = outside.substr(0, 19) + outside.substr(25);
    outside[10] = static_cast<char>(outside[10] & ~7);
    cases.push_back({"GIF of colours past its table", outside,
                     "GIF: a pixel of colour 3, beyond the colour table of 2"});
  }
#else
  cases.push_back({"GIF", "GIF89a", "GIF pictures need giflib, which this build lacks"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)checker::readPicture(c.bytes);
      ADD_FAILURE() << "read without complaint";
    } catch (const FormatError& error) {
      const std::string message = error.what();
      // The "..." cases leave the wording after the prefix open, but the length check below still
      // demands that some text follows it.
      if (c.message.size() > 3 && c.message.substr(c.message.size() - 3) == "...") {
        const std::string prefix = c.message.substr(0, c.message.size() - 3);
        EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
        EXPECT_GT(message.size(), prefix.size());
      } else {
        EXPECT_EQ(message, c.message);
      }
    }
  }
}

// Every way of cutting a picture short, and every byte of it changed, ends in a picture or a
// FormatError.
TEST(CheckerPicture, EveryCutAndEveryChangedByteIsReadOrRefused) {
  std::mt19937 random(4);
  std::vector<std::string> files = {plainPbm({"X.X", ".X."}, random),
                                    rawPbm({"X.X.X.X.X", "........."})};
#ifdef NONOGRAM_HAVE_PNG
  files.push_back(pngOf(3, 2, {0, 255, 255, 255, 0, 0, 200, 255, 0, 255, 9, 255}));
#endif
#ifdef NONOGRAM_HAVE_GIF
  {
    GifPicture picture;
    picture.screenWidth = picture.width = 5;
    picture.screenHeight = picture.height = 3;
    picture.colors = {{0, 0, 0}, {255, 255, 255}, {9, 9, 9}, {200, 200, 200}};
    picture.transparent = 2;
    picture.pixels = {0, 1, 2, 3, 0, 1, 1, 1, 0, 0, 3, 2, 1, 0, 0};
    files.push_back(gifOf(picture));
  }
#endif
  for (const std::string& file : files) {
    for (std::size_t size = 0; size <= file.size(); ++size) {
      // The pass with -1 leaves the cut file as it is; 0 to 7 each flip that bit in one byte drawn
      // at random. An empty cut has no byte to draw, and a remainder by its size 0 would be
      // undefined.
      for (int change = -1; change < 8; ++change) {
        std::string bytes = file.substr(0, size);
        if (change >= 0 && !bytes.empty()) {
          char& byte = bytes[random() % bytes.size()];
          byte = static_cast<char>(static_cast<unsigned char>(byte) ^ (1U << change));
        }
        try {
          // A changed file may well be another valid picture, so nothing is expected of its cells,
          // only that the clues fit the goal read with them. An exception of another type escapes
          // the handler and fails the test.
          const checker::Puzzle puzzle = checker::readPicture(bytes);
          ASSERT_TRUE(puzzle.goal.has_value());
          expectCluesOf(drawingOf(*puzzle.goal), puzzle);
        } catch (const FormatError&) {
        }
      }
    }
  }
}

}  // namespace
