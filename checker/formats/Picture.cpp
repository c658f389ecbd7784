// Readers of pictures (text grids, PBM, PNG, GIF) and the clues computed from them.
#include "checker/formats/Picture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "checker/Formats.h"
#include "checker/formats/Text.h"

#ifdef NONOGRAM_HAVE_PNG
#include <png.h>
#endif
#ifdef NONOGRAM_HAVE_GIF
#include <gif_lib.h>
#endif

namespace checker {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

namespace {

// The readers' limits on cells and on a side (so that a picture one pixel high cannot give a
// row clue of millions of runs), as numbers of the width that pixel counts are read in.
constexpr std::uint64_t kMaxCells = formats::kMaxCells;
constexpr std::uint64_t kMaxSide = formats::kMaxSide;

// A picture on its way to a puzzle: one byte a pixel, 1 where it is filled, row-major.
struct Bitmap {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> filled;
};

using formats::quoted;

// Refuses a size before anything of that size is allocated; `shownWidth` and `shownHeight`
// are the numbers as the file writes them, which may not fit any integer.
void checkSize(std::uint64_t width, std::uint64_t height, const std::string& shownWidth,
               const std::string& shownHeight) {
  if (width == 0 || height == 0) {
    throw FormatError("the picture is empty: " + shownWidth + " x " + shownHeight);
  }
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxCells) {
    throw FormatError("the picture is too large: " + shownWidth + " x " + shownHeight);
  }
}

void checkSize(std::uint64_t width, std::uint64_t height) {
  checkSize(width, height, std::to_string(width), std::to_string(height));
}

Bitmap blankBitmap(std::size_t width, std::size_t height) {
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.filled.assign(width * height, 0);
  return bitmap;
}

// Dark enough to be filled: luminance with the weights of ITU-R BT.601, after laying the
// pixel over white by its opacity.
[[maybe_unused]] bool isDark(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
  const auto overWhite = [alpha](unsigned value) {
    return (value * alpha + 255 * (255 - alpha) + 127) / 255;
  };
  const unsigned luminance =
      (299 * overWhite(red) + 587 * overWhite(green) + 114 * overWhite(blue) + 500) / 1000;
  return luminance < 128;
}

// The runs of filled cells of a line of the bitmap.
void appendRun(LineDefinition& definition, std::int32_t& run) {
  if (run > 0) definition.push_back(run);
  run = 0;
}

Puzzle puzzleOf(const Bitmap& bitmap) {
  Puzzle puzzle;
  puzzle.format = Format::Picture;
  puzzle.rows.resize(bitmap.height);
  puzzle.cols.resize(bitmap.width);
  Grid goal(bitmap.height, bitmap.width, Cell::White);
  // Columns are followed a row at a time, so that the bitmap is read in order once.
  std::vector<std::int32_t> columnRuns(bitmap.width, 0);
  for (std::size_t r = 0; r < bitmap.height; ++r) {
    std::int32_t run = 0;
    for (std::size_t c = 0; c < bitmap.width; ++c) {
      const std::size_t index = r * bitmap.width + c;
      if (bitmap.filled[index] != 0) {
        goal.cells[index] = Cell::Black;
        ++run;
        ++columnRuns[c];
      } else {
        appendRun(puzzle.rows[r], run);
        appendRun(puzzle.cols[c], columnRuns[c]);
      }
    }
    appendRun(puzzle.rows[r], run);
  }
  for (std::size_t c = 0; c < bitmap.width; ++c) appendRun(puzzle.cols[c], columnRuns[c]);
  puzzle.goal = std::move(goal);
  return puzzle;
}

// --- Text grids ---------------------------------------------------------------------------

// The characters of a text picture. X: X or x filled, '.', '-' or ' ' empty (the common
// drawing); Binary: 1 filled, 0 empty; Dots: '.' filled, '#' empty, as the console program
// prints its grids, so that its output reads back.
enum class Alphabet { X, Binary, Dots };

const char* describe(Alphabet alphabet) {
  switch (alphabet) {
    case Alphabet::X:
      return "X or x filled, '.', '-' or ' ' empty";
    case Alphabet::Binary:
      return "1 filled, 0 empty";
    case Alphabet::Dots:
      return "'.' filled, '#' empty";
  }
  return "";
}

bool isCell(Alphabet alphabet, char c) {
  switch (alphabet) {
    case Alphabet::X:
      return c == 'X' || c == 'x' || c == '.' || c == '-' || c == ' ';
    case Alphabet::Binary:
      return c == '0' || c == '1';
    case Alphabet::Dots:
      return c == '.' || c == '#';
  }
  return false;
}

bool isFilled(Alphabet alphabet, char c) {
  return alphabet == Alphabet::X ? (c == 'X' || c == 'x')
                                 : c == (alphabet == Alphabet::Binary ? '1' : '.');
}

std::string_view withoutBom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// The rows of a text picture, without line ends (LF or CR LF) and without the empty lines at
// the end.
class TextRows {
 public:
  explicit TextRows(std::string_view text) : rest_(withoutBom(text)) {
    while (!rest_.empty() && (rest_.back() == '\n' || rest_.back() == '\r')) {
      rest_.remove_suffix(1);
    }
  }
  // The next row, or false after the last.
  bool next(std::string_view& row) {
    if (done_) return false;
    const std::size_t end = rest_.find('\n');
    row = rest_.substr(0, end);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (end == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(end + 1);
    }
    return true;
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// The alphabet of a text: X where an X, x or '-' appears, else binary when the first
// character is a digit, else the console program's.
Alphabet alphabetOf(std::string_view text) {
  text = withoutBom(text);
  if (text.find_first_of("Xx-") != std::string_view::npos) return Alphabet::X;
  const std::size_t first = text.find_first_not_of("\r\n");
  if (first != std::string_view::npos && (text[first] == '0' || text[first] == '1')) {
    return Alphabet::Binary;
  }
  return Alphabet::Dots;
}

// Taken for a picture by its content alone only from two rows of two cells up: a console
// puzzle of one column ("1\n1\n") or a one-line note is never read as one.
bool looksLikeTextPicture(std::string_view text) {
  const Alphabet alphabet = alphabetOf(text);
  TextRows rows(text);
  if (rows.empty()) return false;
  std::size_t count = 0;
  std::string_view row;
  while (rows.next(row)) {
    ++count;
    if (row.size() < 2) return false;
    for (const char c : row) {
      if (!isCell(alphabet, c)) return false;
    }
  }
  return count >= 2;
}

Bitmap readText(std::string_view text) {
  const Alphabet alphabet = alphabetOf(text);
  std::size_t width = 0;
  std::size_t height = 0;
  {
    TextRows rows(text);
    std::string_view row;
    while (rows.next(row)) {
      ++height;
      if (height == 1) width = row.size();
      if (row.size() != width) {
        throw FormatError("row " + std::to_string(height) + " has " + std::to_string(row.size()) +
                          (row.size() == 1 ? " cell" : " cells") + ", row 1 has " +
                          std::to_string(width));
      }
    }
  }
  if (TextRows(text).empty()) throw FormatError("the picture has no rows");
  checkSize(width, height);
  Bitmap bitmap = blankBitmap(width, height);
  TextRows rows(text);
  std::string_view row;
  for (std::size_t r = 0; rows.next(row); ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      if (!isCell(alphabet, row[c])) {
        throw FormatError("row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                          ": " + quoted(row.substr(c, 1)) + " is not a cell of this picture (" +
                          describe(alphabet) + ")");
      }
      bitmap.filled[r * width + c] = isFilled(alphabet, row[c]) ? 1 : 0;
    }
  }
  return bitmap;
}

// --- PBM ----------------------------------------------------------------------------------

bool isPbmSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The netpbm bitmap, plain (P1: the digits 0 and 1) or raw (P4: eight pixels a byte, each row
// starting a new byte, the first pixel in the highest bit); 1 is black.
class PbmReader {
 public:
  explicit PbmReader(std::string_view bytes) : bytes_(bytes) {}

  Bitmap read() {
    const bool raw = bytes_[1] == '4';
    pos_ = 2;
    std::string shownWidth;
    std::string shownHeight;
    const std::uint64_t width = number("width", shownWidth);
    const std::uint64_t height = number("height", shownHeight);
    checkSize(width, height, shownWidth, shownHeight);
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    if (raw) {
      readRaw(bitmap);
    } else {
      readPlain(bitmap);
    }
    return bitmap;
  }

 private:
  void skipSpaceAndComments() {
    while (pos_ < bytes_.size()) {
      if (isPbmSpace(bytes_[pos_])) {
        ++pos_;
      } else if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  std::string at() const { return "PBM at byte " + std::to_string(pos_) + ": "; }

  // A decimal number of the header; `shown` gets its digits as written.
  std::uint64_t number(const char* what, std::string& shown) {
    skipSpaceAndComments();
    if (pos_ >= bytes_.size())
      throw FormatError(std::string("PBM: the header ends before the ") + what);
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (pos_ < bytes_.size() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') {
      // Past any size the checker takes, the value stays put; the digits tell the rest.
      if (value <= kMaxCells) value = value * 10 + static_cast<std::uint64_t>(bytes_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start) {
      throw FormatError(at() + "expected the " + what + ", found " +
                        quoted(bytes_.substr(pos_, 1)));
    }
    shown = bytes_.substr(start, pos_ - start);
    return value;
  }

  [[noreturn]] static void endsEarly(std::size_t row, std::size_t height) {
    throw FormatError("PBM: the pixels end in row " + std::to_string(row + 1) + " of " +
                      std::to_string(height));
  }

  // Every pixel takes a byte at least, so that a header of a large size on a short file
  // costs no more memory than the file.
  void readPlain(Bitmap& bitmap) {
    const std::size_t cells = bitmap.width * bitmap.height;
    bitmap.filled.reserve(std::min(cells, bytes_.size() - pos_));
    for (std::size_t i = 0; i < cells; ++i) {
      skipSpaceAndComments();
      if (pos_ >= bytes_.size()) endsEarly(i / bitmap.width, bitmap.height);
      const char c = bytes_[pos_];
      if (c != '0' && c != '1') {
        throw FormatError(at() + quoted(bytes_.substr(pos_, 1)) + " is not a pixel (0 or 1)");
      }
      bitmap.filled.push_back(c == '1' ? 1 : 0);
      ++pos_;
    }
  }

  void readRaw(Bitmap& bitmap) {
    // One whitespace byte ends the header; the raster follows at once.
    if (pos_ >= bytes_.size()) endsEarly(0, bitmap.height);
    if (!isPbmSpace(bytes_[pos_])) throw FormatError(at() + "expected a space after the height");
    ++pos_;
    const std::size_t stride = (bitmap.width + 7) / 8;
    const std::size_t available = bytes_.size() - pos_;
    if (available / stride < bitmap.height) endsEarly(available / stride, bitmap.height);
    bitmap.filled.assign(bitmap.width * bitmap.height, 0);
    for (std::size_t r = 0; r < bitmap.height; ++r) {
      const std::string_view row = bytes_.substr(pos_ + r * stride, stride);
      for (std::size_t c = 0; c < bitmap.width; ++c) {
        const auto byte = static_cast<unsigned char>(row[c / 8]);
        bitmap.filled[r * bitmap.width + c] = (byte >> (7 - c % 8)) & 1U;
      }
    }
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool isPbm(std::string_view bytes) {
  return bytes.size() >= 3 && bytes[0] == 'P' && (bytes[1] == '1' || bytes[1] == '4') &&
         (isPbmSpace(bytes[2]) || bytes[2] == '#');
}

// --- PNG ----------------------------------------------------------------------------------

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

bool isPng(std::string_view bytes) {
  return bytes.substr(0, kPngSignature.size()) == kPngSignature;
}

Bitmap readPng(std::string_view bytes) {
#ifdef NONOGRAM_HAVE_PNG
  // The simplified interface keeps libpng's longjmp to itself and reports by its return value.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  struct Release {
    png_image& image;
    ~Release() { png_image_free(&image); }
  } release{image};
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    throw FormatError(std::string("PNG: ") + image.message);
  }
  // The header's size is checked before the pixels are decoded into memory of that size.
  checkSize(image.width, image.height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(std::size_t{image.width} * image.height * 4);
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    throw FormatError(std::string("PNG: ") + image.message);
  }
  Bitmap bitmap = blankBitmap(image.width, image.height);
  for (std::size_t i = 0; i < bitmap.filled.size(); ++i) {
    const png_byte* pixel = &pixels[4 * i];
    bitmap.filled[i] = isDark(pixel[0], pixel[1], pixel[2], pixel[3]) ? 1 : 0;
  }
  return bitmap;
#else
  (void)bytes;
  throw FormatError("PNG pictures need libpng, which this build lacks");
#endif
}

// --- GIF ----------------------------------------------------------------------------------

bool isGif(std::string_view bytes) {
  return bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a";
}

#ifdef NONOGRAM_HAVE_GIF
struct GifSource {
  std::string_view bytes;
  std::size_t pos = 0;
};

int readGifBytes(GifFileType* gif, GifByteType* to, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(length, 0)), source->bytes.size() - source->pos);
  std::memcpy(to, source->bytes.data() + source->pos, count);
  source->pos += count;
  return static_cast<int>(count);
}

[[noreturn]] void gifFailed(int error) {
  const char* message = GifErrorString(error);
  throw FormatError(std::string("GIF: ") + (message != nullptr ? message : "unknown error"));
}

// The first image of the file drawn on its screen; what it leaves uncovered, and its
// transparent colour, are white.
Bitmap readGifImage(GifFileType* gif) {
  checkSize(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
            static_cast<std::uint64_t>(std::max(gif->SHeight, 0)));
  Bitmap bitmap =
      blankBitmap(static_cast<std::size_t>(gif->SWidth), static_cast<std::size_t>(gif->SHeight));
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) gifFailed(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) throw FormatError("GIF: the file holds no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) gifFailed(gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
          transparent = control.TransparentColor;
        }
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) gifFailed(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) gifFailed(gif->Error);
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* colors = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (colors == nullptr) throw FormatError("GIF: the image has no colour table");
    if (desc.Width <= 0 || desc.Height <= 0) return bitmap;
    const auto width = static_cast<std::size_t>(desc.Width);
    const auto height = static_cast<std::size_t>(desc.Height);
    if (width * height > kMaxCells) {
      throw FormatError("the picture is too large: " + std::to_string(width) + " x " +
                        std::to_string(height));
    }
    std::vector<GifPixelType> line(width);
    // Interlaced rows come every 8th from 0, every 8th from 4, every 4th from 2, every 2nd
    // from 1.
    constexpr std::size_t kPassStart[] = {0, 4, 2, 1};
    constexpr std::size_t kPassStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const std::size_t start = desc.Interlace ? kPassStart[pass] : 0;
      const std::size_t step = desc.Interlace ? kPassStep[pass] : 1;
      for (std::size_t r = start; r < height; r += step) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) gifFailed(gif->Error);
        const std::size_t y = static_cast<std::size_t>(desc.Top) + r;
        for (std::size_t c = 0; c < width; ++c) {
          const int index = line[c];
          if (index >= colors->ColorCount) {
            throw FormatError("GIF: a pixel of colour " + std::to_string(index) +
                              ", beyond the colour table of " + std::to_string(colors->ColorCount));
          }
          const std::size_t x = static_cast<std::size_t>(desc.Left) + c;
          if (index == transparent || x >= bitmap.width || y >= bitmap.height) continue;
          const GifColorType& color = colors->Colors[index];
          bitmap.filled[y * bitmap.width + x] = isDark(color.Red, color.Green, color.Blue, 255);
        }
      }
    }
    return bitmap;
  }
}
#endif

Bitmap readGif(std::string_view bytes) {
#ifdef NONOGRAM_HAVE_GIF
  GifSource source{bytes};
  int error = D_GIF_SUCCEEDED;
  GifFileType* gif = DGifOpen(&source, readGifBytes, &error);
  if (gif == nullptr) gifFailed(error);
  struct Close {
    GifFileType* gif;
    ~Close() {
      int ignored = 0;
      DGifCloseFile(gif, &ignored);
    }
  } close{gif};
  return readGifImage(gif);
#else
  (void)bytes;
  throw FormatError("GIF pictures need giflib, which this build lacks");
#endif
}

}  // namespace

bool looksLikePicture(std::string_view bytes) {
  return isPng(bytes) || isGif(bytes) || isPbm(bytes) || looksLikeTextPicture(bytes);
}

Puzzle readPicture(std::string_view bytes) {
  if (isPng(bytes)) return puzzleOf(readPng(bytes));
  if (isGif(bytes)) return puzzleOf(readGif(bytes));
  if (isPbm(bytes)) return puzzleOf(PbmReader(bytes).read());
  return puzzleOf(readText(bytes));
}

}  // namespace checker
