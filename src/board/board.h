// The automaton: two 10 x 10 grids of dead (0) and alive (1) cells and the
// operations on them. MAT is the board that is shown; SAV receives what the
// rule computes and equals MAT between operations. The rule only ever touches
// interior cells (row and column 1 to 8); border cells change only through
// init() and placement. This module knows nothing about drawing.
//
// Random draws: one sequence of 15-bit values (0 to 32767) shared by the whole
// program, starting from a fixed state so that every run sees the same draws.
#pragma once

#include <cstdint>

constexpr int BOARD_CELLS = 10;  // cells per side
constexpr int DEAD = 0;
constexpr int ALIVE = 1;
constexpr int RANDOM_DRAW_MAX = 32767;

extern std::int32_t MAT[BOARD_CELLS][BOARD_CELLS];  // [row][column]
extern std::int32_t SAV[BOARD_CELLS][BOARD_CELLS];

// Refills MAT at random (one draw per cell, row by row, alive when the draw is
// above half the range) and copies it to SAV.
void init();

// Number of live neighbours (0 to 8) of the interior cell at column x, row y.
int compte(int x, int y);

// Writes into SAV the new state of every interior cell of the 3 x 3 block
// centred on (x, y): alive exactly when it has 2 or 3 live neighbours in MAT.
// Any x and y are accepted; cells off the board or on its border are skipped.
void calcul(int x, int y);

// Commits SAV into MAT.
void copie();

// Makes the cell at (x, y) alive in both grids; does nothing off the board.
void place(int x, int y);

// True when (x, y) lies on the board.
constexpr bool on_board(int x, int y) {
  return x >= 0 && x < BOARD_CELLS && y >= 0 && y < BOARD_CELLS;
}

// A 15-bit pseudo-random sequence with a fixed start. Each instance replays
// the same values, so a fresh one predicts what the program will draw.
class DrawSequence {
 public:
  int next();

 private:
  std::uint32_t state_ = 1;
};

// The next draw of the program's shared sequence (or of the substitute).
int random_draw();

// Replaces the program's draws with `source` (tests use this to feed known
// values); nullptr restores the program's own sequence, afresh.
using DrawSource = int (*)();
void set_draw_source(DrawSource source);
