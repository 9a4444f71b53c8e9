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
#include "xsession.h"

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

// A pointer whose place is not known: all the pixels that differ must then
// fit in one pointer's box, anywhere.
constexpr Pointer kAnywhere{-1000, -1000};

// Pixels that differ, the pointer's boxes aside.
struct Difference {
  int count = 0;
  int x = -1, y = -1;  // the first one
  std::string describe() const;
};
Difference compare(const Frame& a, const Frame& b, Pointer pointer = {});

// The board that a picture shows: each cell's centre in the live colour or
// black. Nothing when the palette shows live cells in black, which makes the
// picture ambiguous.
std::optional<Board> decode(const Frame& f, const Palette& p);

}  // namespace e2e
