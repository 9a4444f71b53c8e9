#include "display/display.h"

#include "display/platform.h"

namespace {

// One colour channel of the palette sweep: it moves by one step per entry and
// turns round once it has stored 0 or 63.
struct Channel {
  int value;
  int step;

  static Channel from_draws() {
    const int start = random_draw() % (PALETTE_COMPONENT_MAX - 1) + 1;  // 1 to 62
    const int step = (random_draw() % 2) * 2 - 1;                       // -1 or +1
    return {start, step};
  }

  unsigned char advance() {
    value += step;
    if (value <= 0 || value > PALETTE_COMPONENT_MAX - 1) step = -step;
    return static_cast<unsigned char>(value);
  }
};

}  // namespace

void degrade_variable(PALETTE palette) {
  palette[0].r = palette[0].g = palette[0].b = 0;
  // Draw order matters: red, green, blue, each start then direction.
  Channel red = Channel::from_draws();
  Channel green = Channel::from_draws();
  Channel blue = Channel::from_draws();
  for (int i = 1; i < PAL_SIZE; ++i) {
    palette[i].r = red.advance();
    palette[i].g = green.advance();
    palette[i].b = blue.advance();
  }
  // The same 256 entries set_palette() installs, without its wait for a
  // (merely emulated, in a window) vertical retrace.
  set_palette_range(palette, 0, PAL_SIZE - 1, FALSE);
}

void draw_board(BITMAP* bitmap, Point o) {
  for (int i = 0; i < BOARD_CELLS; ++i) {
    for (int j = 0; j < BOARD_CELLS; ++j) {
      const int x1 = o.x + CELL_SIZE * j;
      const int y1 = o.y + CELL_SIZE * i;
      // Neighbouring cells share their edge line; each cell's outline is
      // drawn after its fill, so every line ends up in the grid colour.
      rectfill(bitmap, x1, y1, x1 + CELL_SIZE, y1 + CELL_SIZE,
               MAT[i][j] == ALIVE ? COLOUR_ALIVE : COLOUR_BACKGROUND);
      rect(bitmap, x1, y1, x1 + CELL_SIZE, y1 + CELL_SIZE, COLOUR_GRID);
    }
  }
}

void affiche(BITMAP* bitmap) {
  draw_board(bitmap, board_origin(SCREEN_W, SCREEN_H));
  acquire_screen();
  blit(bitmap, screen, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  release_screen();
  push_to_display();
}

void print_readout(BITMAP* bitmap, int column, int row, int colour) {
  textprintf_ex(bitmap, font, READOUT_X, READOUT_Y, colour, COLOUR_BACKGROUND, "x=%d,y=%d", column,
                row);
}
