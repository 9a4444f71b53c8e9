#include "display/display.h"

#include <algorithm>
#include <cstring>

#include "display/platform.h"

namespace {

int presentation_scale = 1;
// Enlarged k times, the window holds k * k times the picture's pixels, and
// every one of them costs its conversion and its way to the display: a click
// would take four times as long at 200 %. So only the bands of rows that
// changed since the last picture presented are enlarged and presented, each
// from its first to its last changed pixel.
constexpr int BAND_ROWS = 16;
BITMAP* presented = nullptr;      // the picture last presented, at its own size
bool presented_any = false;       // none yet: the first picture goes whole
BITMAP* enlarged_band = nullptr;  // one band of rows, enlarged
BITMAP* enlarged_pointer = nullptr;

// The first and last columns in which rows [top, top + rows) of `now` and
// `was` differ; first > last when they do not.
void changed_columns(BITMAP* now, BITMAP* was, int top, int rows, int& first, int& last) {
  first = SCREEN_WIDTH;
  last = -1;
  for (int y = top; y < top + rows; ++y) {
    const unsigned char* a = now->line[y];
    const unsigned char* b = was->line[y];
    if (std::memcmp(a, b, SCREEN_WIDTH) == 0) continue;
    int left = 0, right = SCREEN_WIDTH - 1;
    while (a[left] == b[left]) ++left;
    while (a[right] == b[right]) --right;
    first = std::min(first, left);
    last = std::max(last, right);
  }
}

// Presents what changed of `picture`, enlarged by the presentation scale.
void present_enlarged(BITMAP* picture) {
  const int k = presentation_scale;
  for (int top = 0; top < SCREEN_HEIGHT; top += BAND_ROWS) {
    const int rows = std::min(BAND_ROWS, SCREEN_HEIGHT - top);
    int first = 0, last = SCREEN_WIDTH - 1;
    if (presented_any) changed_columns(picture, presented, top, rows, first, last);
    if (first > last) continue;
    const int width = last - first + 1;
    stretch_blit(picture, enlarged_band, first, top, width, rows, 0, 0, width * k, rows * k);
    blit(enlarged_band, screen, 0, 0, first * k, top * k, width * k, rows * k);
    blit(picture, presented, first, top, first, top, width, rows);
  }
  presented_any = true;
}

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

bool set_presentation_scale(int scale) {
  presentation_scale = scale;
  presented_any = false;
  if (scale == 1) return true;
  if (presented == nullptr) presented = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
  if (enlarged_band != nullptr) destroy_bitmap(enlarged_band);
  enlarged_band = create_bitmap(SCREEN_WIDTH * scale, BAND_ROWS * scale);
  if (presented == nullptr || enlarged_band == nullptr) return false;
  // The library's own arrow, as it would draw it, each pixel a block, with
  // its tip still on the pointer's position. Without it the plain arrow
  // still works.
  BITMAP* const arrow = mouse_sprite;
  if (arrow == nullptr) return true;
  enlarged_pointer = create_bitmap(arrow->w * scale, arrow->h * scale);
  if (enlarged_pointer == nullptr) return true;
  const int focus_x = mouse_x_focus, focus_y = mouse_y_focus;
  stretch_blit(arrow, enlarged_pointer, 0, 0, arrow->w, arrow->h, 0, 0, enlarged_pointer->w,
               enlarged_pointer->h);
  set_mouse_sprite(enlarged_pointer);
  set_mouse_sprite_focus(focus_x * scale, focus_y * scale);
  return true;
}

void affiche(BITMAP* bitmap) {
  draw_board(bitmap, board_origin(SCREEN_WIDTH, SCREEN_HEIGHT));
  acquire_screen();
  if (presentation_scale == 1) {
    blit(bitmap, screen, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  } else {
    present_enlarged(bitmap);
  }
  release_screen();
  push_to_display();
}

void print_readout(BITMAP* bitmap, int column, int row, int colour) {
  textprintf_ex(bitmap, font, READOUT_X, READOUT_Y, colour, COLOUR_BACKGROUND, "x=%d,y=%d", column,
                row);
}
