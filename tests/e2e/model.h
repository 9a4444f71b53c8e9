// What the program's window must show, worked out from the program's rules
// independently of its code: the palettes and boards that the draw sequence
// gives, the local rule, the board geometry and the readout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "frame.h"

namespace e2e {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kOriginX = 200;  // (800 - 400) / 2
constexpr int kOriginY = 100;  // (600 - 400) / 2
constexpr int kPitch = 40;

// Where the pointer rests while a picture is read: below and right of the
// board, clear of the window's edges (under mutter, the window's last pixel
// was at times taken as its frame's, where the library hides its pointer).
// The library draws its pointer there, so the pixels of its box are not
// compared.
constexpr int kParkX = kWidth - kPitch / 2;
constexpr int kParkY = kHeight - kPitch / 2;
constexpr int kParkBox = 16;

using Board = std::array<std::array<int, 10>, 10>;  // [row][column], 1 alive
using Palette = std::array<std::uint32_t, 256>;     // 0xRRGGBB as the 24-bit visual shows it

struct Generation {
  Palette palette;
  Board board;
};

// Start-up makes generation 0; each regeneration makes the next one.
class Generations {
 public:
  const Generation& at(size_t k);

 private:
  DrawSequence draws_;
  std::vector<Generation> made_;
};

// The column (or row) under a pointer coordinate, truncating toward zero.
int cell_of(int pixel, int origin);

// The board after one left click on (x, y).
Board apply_rule(const Board& b, int x, int y);

struct Readout {
  bool shown = false;
  int column = 0;
  int row = 0;
  bool operator==(const Readout&) const = default;
};

// A picture the program can show: a generation's palette, a board and a
// readout.
struct Picture {
  size_t generation = 0;
  Board board{};
  Readout readout;
};

// The boards that one or more passes of the rule around (x, y) make of `b`.
std::vector<Board> rule_orbit(const Board& b, int x, int y);

// A held press applies the rule on every pass: the first cell inside the
// board's border, in reading order, around which a second pass makes another
// board of `now`'s than the first (nothing when there is none), and the
// pictures that only more than one pass there make, each with that cell's
// readout. A press that shows one of them was held for passes.
struct Repeated {
  int column = -1, row = -1;
  std::vector<Board> orbit;       // every board one or more passes make
  std::vector<Picture> repeated;  // the orbit's pictures less the first pass's
};
std::optional<Repeated> repeated_passes(const Picture& now);

constexpr int kLeft = 1, kMiddle = 2, kRight = 3;  // X button numbers

// The pictures that `button` pressed over window pixel (px, py) may bring
// where `now` shows: any press shows that cell in the readout; the right
// button makes a cell of the board alive; the left one applies the rule
// around the cell on each pass of the program's loop while it is held, so
// any number of times.
std::vector<Picture> after_press(const Picture& now, int px, int py, int button);

// The picture, as palette indices, for a board and a readout.
std::vector<std::uint8_t> render(const Board& b, const Readout& r);
Frame to_frame(const std::vector<std::uint8_t>& indexed, const Palette& p);

// Where the pointer's tip is, in window pixels. Where the library draws its
// pointer, the box its image may cover is not compared: from two pixels
// above and left of the tip (the image starts one pixel above and left of
// it; one more is a margin) to kParkBox pixels below and right of it. Nor
// ever is the resting corner.
struct Pointer {
  int x = kParkX;
  int y = kParkY;
  bool operator==(const Pointer&) const = default;
};

// The pointer resting in its corner, and a pointer whose place is not
// known: all the pixels that differ must then fit in one pointer's box,
// anywhere.
constexpr Pointer kParked{kParkX, kParkY};
constexpr Pointer kAnywhere{-1000, -1000};

// Pixels that differ, the pointer's boxes aside.
struct Difference {
  int count = 0;
  int x = -1, y = -1;  // the first one
  std::string describe() const;
};
Difference compare(const Frame& a, const Frame& b, Pointer pointer = kParked);

// The board that a picture shows: each cell's centre in the live colour or
// black. Nothing when the palette shows live cells in black, which makes the
// picture ambiguous.
std::optional<Board> decode(const Frame& f, const Palette& p);

// Whether a picture read through `at(x, y)` (0xRRGGBB) shows a whole board
// drawn in the 800 x 600 window: one grid colour at the board's corners and
// inside it, black just outside it and in the bottom-left corner of the
// window (while the mode is set, the library briefly fills the window with
// one colour).
template <class PixelAt>
bool shows_whole_board(const PixelAt& at) {
  const std::uint32_t grid = at(200, 100);
  return grid != 0 && at(600, 500) == grid && at(600, 100) == grid && at(200, 500) == grid &&
         at(440, 340) == grid && at(199, 99) == 0 && at(601, 501) == 0 && at(10, 590) == 0;
}

// Where the program's 800 x 600 window lies in `outer`, the picture of a
// bigger window that holds it (Wine's virtual desktop, the window's frame
// and all), and at what scale `outer` shows it (as a compositor shows an X11
// window on a scaled screen); nothing unless a whole board shows there. The
// scale is read off the board's outline. For XClient::find_area().
std::optional<Area> locate_board(const Frame& outer);

}  // namespace e2e
