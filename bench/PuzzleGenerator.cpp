// Seeded pictures (noise and drawn shapes), their clues and their puzzle text.
#include "bench/PuzzleGenerator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace puzzle_generator {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::Index;
using nonogram::Line;
using nonogram::LineDefinition;

namespace {

double clampDensity(double density) { return std::clamp(density, 0.0, 1.0); }

// A canvas that keeps count of its Black cells, so that drawing can stop at a target density
// without rescanning the picture after every shape.
class Canvas {
 public:
  Canvas(Index rows, Index cols) : grid_(rows, cols, Cell::White) {}

  // Paints the cells [first, last) of row `r` (clipped to the canvas) with `colour`.
  void paintSpan(std::int64_t r, std::int64_t first, std::int64_t last, Cell colour) {
    if (r < 0 || r >= static_cast<std::int64_t>(grid_.rows)) return;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(grid_.cols));
    for (std::int64_t c = first; c < last; ++c) {
      Cell& cell = grid_.cells[grid_.index(static_cast<Index>(r), static_cast<Index>(c))];
      if (cell == colour) continue;
      black_ += colour == Cell::Black ? 1 : -1;
      cell = colour;
    }
  }

  // A filled ellipse with centre (cy, cx) and half-axes ry, rx.
  void paintEllipse(double cy, double cx, double ry, double rx, Cell colour) {
    const auto top = static_cast<std::int64_t>(std::floor(cy - ry));
    const auto bottom = static_cast<std::int64_t>(std::ceil(cy + ry));
    for (std::int64_t r = top; r <= bottom; ++r) {
      const double dy = (static_cast<double>(r) + 0.5 - cy) / ry;
      if (dy * dy > 1.0) continue;
      const double half = rx * std::sqrt(1.0 - dy * dy);
      paintSpan(r, std::llround(cx - half), std::llround(cx + half), colour);
    }
  }

  void paintRectangle(double top, double left, double height, double width, Cell colour) {
    const auto first = std::llround(left);
    const auto last = std::llround(left + width);
    for (auto r = std::llround(top); r < std::llround(top + height); ++r) {
      paintSpan(r, first, last, colour);
    }
  }

  double density() const {
    return static_cast<double>(black_) / static_cast<double>(grid_.cells.size());
  }
  Grid take() { return std::move(grid_); }

 private:
  Grid grid_;
  std::int64_t black_ = 0;
};

}  // namespace

Line noiseLine(Index length, double density, std::mt19937_64& rng) {
  std::bernoulli_distribution black(clampDensity(density));
  Line line(length);
  for (Cell& cell : line) cell = black(rng) ? Cell::Black : Cell::White;
  return line;
}

Grid noisePicture(Index rows, Index cols, double density, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::bernoulli_distribution black(clampDensity(density));
  Grid picture(rows, cols);
  for (Cell& cell : picture.cells) cell = black(rng) ? Cell::Black : Cell::White;
  return picture;
}

Grid shapesPicture(Index rows, Index cols, double density, std::uint64_t seed) {
  const double target = clampDensity(density);
  Canvas canvas(rows, cols);
  if (rows == 0 || cols == 0) return canvas.take();

  std::mt19937_64 rng(seed);
  const double height = static_cast<double>(rows);
  const double width = static_cast<double>(cols);
  // Shapes from 1/50 to 1/6 of the picture's smaller side across, so that a large picture gets
  // large shapes and about the same number of them as a small one.
  const double side = std::min(height, width);
  std::uniform_real_distribution<double> size(std::max(1.0, side / 50.0),
                                              std::max(1.0, side / 6.0));
  std::uniform_real_distribution<double> row(0.0, height);
  std::uniform_real_distribution<double> col(0.0, width);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> kind(0, 2);

  // Holes make shapes with inner edges and keep the picture from being a plain union of convex
  // shapes; they never bring the density below the target for long, since drawing continues.
  // The bound on the number of shapes only matters for a target that tiny shapes cannot reach.
  const std::size_t maxShapes = 100000;
  for (std::size_t shape = 0; shape < maxShapes && canvas.density() < target; ++shape) {
    const Cell colour = unit(rng) < 0.2 && shape > 0 ? Cell::White : Cell::Black;
    const double scale = colour == Cell::White ? 0.5 : 1.0;
    switch (kind(rng)) {
      case 0:
        canvas.paintEllipse(row(rng), col(rng), scale * size(rng), scale * size(rng), colour);
        break;
      case 1:
        canvas.paintRectangle(row(rng), col(rng), 2 * scale * size(rng), 2 * scale * size(rng),
                              colour);
        break;
      default: {
        // A blob: a random walk of overlapping discs of varying radius.
        double cy = row(rng);
        double cx = col(rng);
        const double radius = scale * size(rng) / 2.0;
        const int steps = 3 + static_cast<int>(unit(rng) * 6.0);
        for (int step = 0; step < steps; ++step) {
          const double r = radius * (0.6 + 0.8 * unit(rng));
          canvas.paintEllipse(cy, cx, r, r, colour);
          const double angle = 2.0 * std::numbers::pi * unit(rng);
          cy += radius * std::sin(angle);
          cx += radius * std::cos(angle);
        }
        break;
      }
    }
  }
  return canvas.take();
}

Puzzle cluesOf(const Grid& picture) {
  Puzzle puzzle;
  puzzle.rows.reserve(picture.rows);
  for (Index r = 0; r < picture.rows; ++r)
    puzzle.rows.push_back(reference::blackRuns(picture.row(r)));
  puzzle.cols.reserve(picture.cols);
  Line column(picture.rows);
  for (Index c = 0; c < picture.cols; ++c) {
    for (Index r = 0; r < picture.rows; ++r) column[r] = picture.at(r, c);
    puzzle.cols.push_back(reference::blackRuns(column));
  }
  return puzzle;
}

namespace {

void appendDefinitions(std::string& text, std::span<const LineDefinition> definitions) {
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (i > 0) text += ',';
    for (std::size_t j = 0; j < definitions[i].size(); ++j) {
      if (j > 0) text += ' ';
      text += std::to_string(definitions[i][j]);
    }
  }
  text += '\n';
}

}  // namespace

std::string puzzleText(const Puzzle& puzzle) {
  std::string text;
  appendDefinitions(text, puzzle.rows);
  appendDefinitions(text, puzzle.cols);
  return text;
}

}  // namespace puzzle_generator
