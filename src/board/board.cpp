#include "board/board.h"

#include <algorithm>
#include <cstring>

std::int32_t MAT[BOARD_CELLS][BOARD_CELLS];
std::int32_t SAV[BOARD_CELLS][BOARD_CELLS];

namespace {

constexpr int DRAW_HALF = RANDOM_DRAW_MAX / 2;  // 16383: draws above it make a live cell

DrawSequence program_draws;
DrawSource substitute = nullptr;

}  // namespace

int DrawSequence::next() {
  // The classic portable linear congruential generator: its bits 16 to 30 make
  // a 15-bit draw with a long period, whatever the platform's rand() does.
  state_ = state_ * 1103515245u + 12345u;
  return static_cast<int>((state_ / 65536u) % 32768u);
}

int random_draw() { return substitute ? substitute() : program_draws.next(); }

void set_draw_source(DrawSource source) {
  substitute = source;
  if (!substitute) program_draws = DrawSequence{};
}

void init() {
  std::memset(MAT, 0, sizeof MAT);
  for (int i = 0; i < BOARD_CELLS * BOARD_CELLS; ++i) {
    if (random_draw() > DRAW_HALF) MAT[i / BOARD_CELLS][i % BOARD_CELLS] = ALIVE;
  }
  std::memcpy(SAV, MAT, sizeof SAV);
}

int compte(int x, int y) {
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((dx != 0 || dy != 0) && MAT[y + dy][x + dx] == ALIVE) ++n;
    }
  }
  return n;
}

void calcul(int x, int y) {
  // Only the interior cells of the block (rows and columns 1 to 8) are
  // visited; the bounds are clamped before any arithmetic, so coordinates far
  // off the board cannot overflow.
  constexpr int first = 1, last = BOARD_CELLS - 2;
  for (int i = std::max(y, first + 1) - 1; i <= std::min(y, last - 1) + 1; ++i) {
    for (int j = std::max(x, first + 1) - 1; j <= std::min(x, last - 1) + 1; ++j) {
      const int n = compte(j, i);
      // The new state depends on the count alone: a dead cell with two live
      // neighbours comes alive just as one with three does.
      SAV[i][j] = (n == 2 || n == 3) ? ALIVE : DEAD;
    }
  }
}

void copie() { std::memcpy(MAT, SAV, sizeof MAT); }

void place(int x, int y) {
  if (!on_board(x, y)) return;
  SAV[y][x] = ALIVE;
  MAT[y][x] = ALIVE;
}
