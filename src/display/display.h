// What the window shows. degrade_variable() makes and installs a palette in
// which every colour channel sweeps up and down between 0 and 63; affiche()
// draws MAT as a centred grid of square cells into a bitmap and copies the
// whole bitmap to the screen. The board geometry defined here is the one the
// mouse commands reverse to find the cell under the pointer.
//
// The picture is always drawn at SCREEN_WIDTH x SCREEN_HEIGHT. On a scaled
// desktop the window is F times larger, F a whole number of eighths, and
// screen pixel (X, Y) shows picture pixel (floor(X / F), floor(Y / F)): each
// picture pixel a block of whole screen pixels, all of its colour (at 5/4,
// blocks of 1 and 2 pixels a side); there, what did not change since the
// last picture is not presented again.
//
// Colours are palette indices: 0 is black (background, dead cells, readout
// background), 150 is live cells and the readout text, 255 the grid lines.
#pragma once

#include <allegro.h>

#include "board/board.h"

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;
constexpr int CELL_SIZE = 40;                        // grid pitch in pixels
constexpr int BOARD_SIZE = BOARD_CELLS * CELL_SIZE;  // outer lines lie this far apart

constexpr int COLOUR_BACKGROUND = 0;
constexpr int COLOUR_ALIVE = 150;
constexpr int COLOUR_GRID = 255;
constexpr int PALETTE_COMPONENT_MAX = 63;

// The factor pictures are presented at is counted in eighths, so that the
// window, and every 8 pixels of the picture, are whole numbers of screen
// pixels: F = eighths / SCALE_EIGHTHS.
constexpr int SCALE_EIGHTHS = 8;

constexpr int READOUT_X = 10;
constexpr int READOUT_Y = 10;

struct Point {
  int x;
  int y;
};

// Top-left corner of the board for a screen of the given size.
constexpr Point board_origin(int screen_w, int screen_h) {
  return {(screen_w - BOARD_SIZE) / 2, (screen_h - BOARD_SIZE) / 2};
}

// The column and row under pixel (px, py). Division truncates toward zero, so
// the 39 pixels just left of or above the board still give column or row 0;
// results outside 0 to 9 are returned as they are.
constexpr Point cell_at(int px, int py, int screen_w, int screen_h) {
  const Point o = board_origin(screen_w, screen_h);
  return {(px - o.x) / CELL_SIZE, (py - o.y) / CELL_SIZE};
}

// Fills entry 0 with black and entries 1 to 255 with the random sweep (six
// draws), then installs the palette on the display.
void degrade_variable(PALETTE palette);

// Draws every cell of MAT into `bitmap` with the board's top-left corner at
// `origin`.
void draw_board(BITMAP* bitmap, Point origin);

// The factor pictures are presented at, in eighths (SCALE_EIGHTHS, 1x,
// until set). Call once the window is open at that factor times the
// picture's size, before the pointer is shown: the library's pointer is
// enlarged too, by the same rule, and the next picture is presented whole.
// False when there is no memory for the presentation.
bool set_presentation_scale(int eighths);

// A picture's size in screen pixels at `eighths`.
constexpr int presented_size(int pixels, int eighths) { return pixels * eighths / SCALE_EIGHTHS; }

// draw_board() centred in the picture, then presents the whole 800 x 600
// bitmap on the screen.
void affiche(BITMAP* bitmap);

// Prints "x=<column>,y=<row>" at the readout position on an opaque black
// background, in `colour`.
void print_readout(BITMAP* bitmap, int column, int row, int colour);
