/*
 * Predicts the pictures the program's window may show and checks screen pictures against them. The
 * draw sequence gives palettes and boards, the rule gives the boards a press can lead to, and
 * rendering turns a board and a readout into palette indices, which a palette turns into a frame.
 * Comparison and decoding go the other way, from a frame read off the screen. Nearly all of it is
 * pure functions; state lives only in the generations made so far, which must be drawn in order,
 * and in the library's one-time start.
 */
#include "model.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace e2e {

namespace {

// Widens 6-bit channels (0 to 63) to 8 bits by repeating the top two bits at the bottom, so the
// ends stay exact: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
std::uint32_t shown(int r, int g, int b) {
  auto scale = [](int v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

// The order of draws is part of the result: start and direction for each channel in turn, then 100
// cells row by row. One draw more or fewer would shift every later generation.
Generation generate(DrawSequence& draws) {
  Generation g{};
  int value[3], step[3];
  for (int c = 0; c < 3; ++c) {
    value[c] = draws.next() % 62 + 1;
    step[c] = draws.next() % 2 == 1 ? 1 : -1;
  }
  g.palette[0] = 0;
  for (int i = 1; i < 256; ++i) {
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
      value[c] += step[c];
      rgb[c] = value[c];
      // Turning at the ends keeps each channel within 0 to 63: from 62 going up, entry 1 is 63 and
      // entry 2 is 62 again.
      if (value[c] <= 0 || value[c] >= 63) step[c] = -step[c];
    }
    g.palette[static_cast<size_t>(i)] = shown(rgb[0], rgb[1], rgb[2]);
  }
  for (int i = 0; i < 100; ++i)
    g.board[static_cast<size_t>(i / 10)][static_cast<size_t>(i % 10)] = draws.next() >= 16384;
  return g;
}

// The library's built-in font, drawn into a memory bitmap: the glyphs of a
// readout as a set of lit pixels relative to its top-left corner.
std::vector<std::uint8_t> readout_mask(int column, int row, int* width) {
  static std::once_flag once;
  // The library must be installed before a bitmap is made or its font used; once per process is
  // enough, and no display is needed.
  std::call_once(once, [] { install_allegro(SYSTEM_NONE, &errno, std::atexit); });
  char text[64];
  std::snprintf(text, sizeof text, "x=%d,y=%d", column, row);
  // Wide enough for any text the buffer holds: at most 63 characters of 8 pixels each.
  BITMAP* bmp = create_bitmap_ex(8, 8 * 64, 8);
  clear_to_color(bmp, 0);
  textout_ex(bmp, font, text, 0, 0, 1, 0);
  *width = text_length(font, text);
  std::vector<std::uint8_t> mask(static_cast<size_t>(*width * 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < *width; ++x)
      mask[static_cast<size_t>(y * *width + x)] = getpixel(bmp, x, y) == 1;
  destroy_bitmap(bmp);
  return mask;
}

}  // namespace

// Makes all generations up to k, since each continues the draws where the last one stopped. The
// reference lasts only until a later call has to make more, which may move the vector's contents.
const Generation& Generations::at(size_t k) {
  while (made_.size() <= k) made_.push_back(generate(draws_));
  return made_[k];
}

// Pixels just left of or above the board count as cell 0: with origin 200, 161 to 239 all give 0,
// and 160 gives -1.
int cell_of(int pixel, int origin) { return (pixel - origin) / kPitch; }

Board apply_rule(const Board& b, int x, int y) {
  Board out = b;
  for (int r = y - 1; r <= y + 1; ++r) {
    for (int c = x - 1; c <= x + 1; ++c) {
      // Border cells never change, which also keeps the neighbour reads below within the board. A
      // click at column 0 can thus change only column 1.
      if (r < 1 || r > 8 || c < 1 || c > 8) continue;
      // Starts at minus the cell itself, because the loops below add it along with its eight
      // neighbours. Counts come from `b`, not `out`, so cells already changed in this pass have no
      // influence.
      int n = -b[static_cast<size_t>(r)][static_cast<size_t>(c)];
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
          n += b[static_cast<size_t>(r + dr)][static_cast<size_t>(c + dc)];
      out[static_cast<size_t>(r)][static_cast<size_t>(c)] = (n == 2 || n == 3);
    }
  }
  return out;
}

std::vector<std::uint8_t> render(const Board& b, const Readout& r) {
  std::vector<std::uint8_t> px(static_cast<size_t>(kWidth * kHeight), 0);
  for (int y = kOriginY; y <= kOriginY + 10 * kPitch; ++y) {
    for (int x = kOriginX; x <= kOriginX + 10 * kPitch; ++x) {
      const int dx = x - kOriginX, dy = y - kOriginY;
      std::uint8_t v = 255;
      // Every 40th pixel is a grid line, the closing one at 400 included, so the divisions below
      // stay within 0 to 9.
      if (dx % kPitch != 0 && dy % kPitch != 0)
        v = b[static_cast<size_t>(dy / kPitch)][static_cast<size_t>(dx / kPitch)] ? 150 : 0;
      px[static_cast<size_t>(y * kWidth + x)] = v;
    }
  }
  if (r.shown) {
    int w = 0;
    const auto mask = readout_mask(r.column, r.row, &w);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < w; ++x)
        px[static_cast<size_t>((10 + y) * kWidth + 10 + x)] =
            mask[static_cast<size_t>(y * w + x)] ? 150 : 0;
  }
  return px;
}

// The orbit starts with the first pass's board and is never empty; `b` itself is in it only if the
// passes lead back to it. At most nine cells can change, so it holds at most 512 boards.
std::vector<Board> rule_orbit(const Board& b, int x, int y) {
  std::vector<Board> orbit;
  Board next = apply_rule(b, x, y);
  // The rule is deterministic on a finite board, so its passes end in a
  // cycle; the orbit is complete once a board comes again.
  while (std::find(orbit.begin(), orbit.end(), next) == orbit.end()) {
    orbit.push_back(next);
    next = apply_rule(next, x, y);
  }
  return orbit;
}

std::optional<Repeated> repeated_passes(const Picture& now) {
  for (int r = 1; r < 9; ++r) {
    for (int c = 1; c < 9; ++c) {
      const Board once = apply_rule(now.board, c, r);
      // If the second pass changes nothing, no later one will, and a long hold looks the same as a
      // short one.
      if (apply_rule(once, c, r) == once) continue;
      Repeated found{c, r, rule_orbit(now.board, c, r), {}};
      for (const Board& b : found.orbit) {
        if (b != once) found.repeated.push_back({now.generation, b, {true, c, r}});
      }
      return found;
    }
  }
  return std::nullopt;
}

std::vector<Picture> after_press(const Picture& now, int px, int py, int button) {
  const int column = cell_of(px, kOriginX), row = cell_of(py, kOriginY);
  const Readout readout{true, column, row};
  if (button == kLeft) {
    std::vector<Picture> pictures;
    for (const Board& b : rule_orbit(now.board, column, row)) {
      pictures.push_back({now.generation, b, readout});
    }
    return pictures;
  }
  Picture p = now;
  p.readout = readout;
  // Unlike the rule, this reaches border cells too. Outside the board only the readout changes.
  if (button == kRight && column >= 0 && column < 10 && row >= 0 && row < 10) {
    p.board[static_cast<size_t>(row)][static_cast<size_t>(column)] = 1;
  }
  return {p};
}

Frame to_frame(const std::vector<std::uint8_t>& indexed, const Palette& p) {
  Frame f{kWidth, kHeight, std::vector<std::uint32_t>(indexed.size())};
  for (size_t i = 0; i < indexed.size(); ++i) f.pixels[i] = p[indexed[i]];
  return f;
}

std::string Difference::describe() const {
  std::ostringstream s;
  s << count << " pixels differ";
  if (count) s << ", first at (" << x << ", " << y << ")";
  return s.str();
}

Difference compare(const Frame& a, const Frame& b, Pointer pointer) {
  Difference d;
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Skips the whole resting corner, x from 765 and y from 565 to the window's edges, wherever
      // the pointer is.
      if (x > kParkX - kParkBox && y > kParkY - kParkBox) continue;
      if (x >= pointer.x - 2 && x < pointer.x + kParkBox && y >= pointer.y - 2 &&
          y < pointer.y + kParkBox)
        continue;
      if (a.at(x, y) != b.at(x, y)) {
        if (d.count++ == 0) {
          d.x = x;
          d.y = y;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  // Differences spanning at most 18 pixels each way, the size of a pointer's box (2 + 16), are put
  // down to the pointer: columns 300 to 317 pass, 300 to 318 do not.
  if (pointer == kAnywhere && right - left < kParkBox + 2 && bottom - top < kParkBox + 2) {
    d = {};
  }
  return d;
}

std::optional<Board> decode(const Frame& f, const Palette& p) {
  if (p[150] == p[0]) return std::nullopt;
  Board b{};
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      // Samples 20 pixels into the cell, clear of the grid lines: cell (0, 0) is read at (220,
      // 120).
      const std::uint32_t v =
          f.at(kOriginX + c * kPitch + kPitch / 2, kOriginY + r * kPitch + kPitch / 2);
      if (v != p[150] && v != p[0]) return std::nullopt;
      b[static_cast<size_t>(r)][static_cast<size_t>(c)] = v == p[150];
    }
  }
  return b;
}

namespace {

// The length of the run of `f`'s pixels equal to f.at(x, y), from there
// along (dx, dy).
int run_length(const Frame& f, int x, int y, int dx, int dy) {
  // Only the right and bottom edges end the run, so the direction must be rightward or downward.
  const std::uint32_t c = f.at(x, y);
  int n = 0;
  while (x < f.width && y < f.height && f.at(x, y) == c) {
    ++n;
    x += dx;
    y += dy;
  }
  return n;
}

}  // namespace

std::optional<Area> locate_board(const Frame& outer) {
  // The board's outline is a square of one colour, 401 window pixels a side,
  // whose top-left corner is window pixel (200, 100): a corner of that shape
  // gives the scale and the window's place, which the whole board confirms.
  constexpr int kBoardSide = 10 * kPitch + 1;
  for (int y = 1; y < outer.height; ++y) {
    for (int x = 1; x < outer.width; ++x) {
      const std::uint32_t c = outer.at(x, y);
      // A top-left corner differs from its left and upper neighbours; starting at 1 makes sure
      // that both exist.
      if (c == 0 || outer.at(x - 1, y) == c || outer.at(x, y - 1) == c) continue;
      const int across = run_length(outer, x, y, 1, 0);
      // A run shorter than 401 would mean a scale below 1. The two sides may differ by 2 pixels,
      // as scaling can round them differently.
      if (across < kBoardSide || std::abs(run_length(outer, x, y, 0, 1) - across) > 2) continue;
      // Screens scale by quarters (125 %, 150 %, 200 %), and the program by
      // eighths.
      const double scale = std::round(8.0 * across / kBoardSide) / 8;
      // Shown by the program itself, each window pixel a block of whole
      // screen pixels; or by a compositor, which may blend them.
      for (const bool blocks : {true, false}) {
        // Steps back from the board's corner to the window's. A side of 602 gives 8 * 602 / 401,
        // about 12.01, so scale 1.5 and a window corner 300 left of and 150 above the board's.
        const Area window{x - static_cast<int>(std::lround(kOriginX * scale)),
                          y - static_cast<int>(std::lround(kOriginY * scale)),
                          kWidth,
                          kHeight,
                          scale,
                          blocks};
        // The bounds test must come first, as reading a frame's pixel checks no range. At scale 1
        // both ways read the same pixels, so `blocks` comes back true.
        if (window.inside(outer) &&
            shows_whole_board([&](int px, int py) { return window.at(outer, px, py); })) {
          return window;
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace e2e
