#include "display/display.h"

#include <algorithm>
#include <cstring>

#include "display/platform.h"

namespace {

int presentation_eighths = SCALE_EIGHTHS;
// Enlarged F times, the window holds F * F times the picture's pixels, and
// every one of them costs its conversion and its way to the display: a click
// would take four times as long at 200 %. So only the bands of rows that
// changed since the last picture presented are enlarged and presented, each
// from its first to its last changed pixel, widened to whole groups of
// SCALE_EIGHTHS pixels: a group's first pixel starts on a whole screen pixel,
// so a band enlarged alone shows exactly what the whole picture enlarged
// would. The bands are whole groups too.
constexpr int BAND_ROWS = 2 * SCALE_EIGHTHS;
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

static_assert(SCREEN_WIDTH % SCALE_EIGHTHS == 0 && SCREEN_HEIGHT % SCALE_EIGHTHS == 0,
              "the picture is whole groups of pixels");

// Presents what changed of `picture`, enlarged by the presentation factor.
// stretch_blit() steps through the source by whole pixels, so that
// destination pixel j of a blit shows source pixel floor(j / F).
void present_enlarged(BITMAP* picture) {
  const int n = presentation_eighths;
  for (int top = 0; top < SCREEN_HEIGHT; top += BAND_ROWS) {
    const int rows = std::min(BAND_ROWS, SCREEN_HEIGHT - top);
    int first = 0, last = SCREEN_WIDTH - 1;
    if (presented_any) changed_columns(picture, presented, top, rows, first, last);
    if (first > last) continue;
    first -= first % SCALE_EIGHTHS;
    last += SCALE_EIGHTHS - 1 - last % SCALE_EIGHTHS;
    const int width = last - first + 1;
    const int shown_width = presented_size(width, n), shown_rows = presented_size(rows, n);
    stretch_blit(picture, enlarged_band, first, top, width, rows, 0, 0, shown_width, shown_rows);
    blit(enlarged_band, screen, 0, 0, presented_size(first, n), presented_size(top, n), shown_width,
         shown_rows);
    blit(picture, presented, first, top, first, top, width, rows);
  }
  presented_any = true;
}

// The first screen pixel that shows picture pixel `pixel` at `eighths`.
int first_shown(int pixel, int eighths) {
  return (pixel * eighths + SCALE_EIGHTHS - 1) / SCALE_EIGHTHS;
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

bool set_presentation_scale(int eighths) {
  presentation_eighths = eighths;
  presented_any = false;
  if (eighths == SCALE_EIGHTHS) return true;
  if (presented == nullptr) presented = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
  if (enlarged_band != nullptr) destroy_bitmap(enlarged_band);
  enlarged_band =
      create_bitmap(presented_size(SCREEN_WIDTH, eighths), presented_size(BAND_ROWS, eighths));
  if (presented == nullptr || enlarged_band == nullptr) return false;
  // The library's own arrow, as it would draw it, enlarged by the same rule
  // as the picture, with its tip still on the pointer's position. Padded
  // with the sprite's transparent colour to whole groups of pixels first,
  // so that the enlarged arrow is a whole number of screen pixels. Without
  // it the plain arrow still works.
  BITMAP* const arrow = mouse_sprite;
  if (arrow == nullptr) return true;
  const auto padded = [](int pixels) {
    return (pixels + SCALE_EIGHTHS - 1) / SCALE_EIGHTHS * SCALE_EIGHTHS;
  };
  BITMAP* const whole = create_bitmap(padded(arrow->w), padded(arrow->h));
  if (whole == nullptr) return true;
  clear_to_color(whole, bitmap_mask_color(whole));
  blit(arrow, whole, 0, 0, 0, 0, arrow->w, arrow->h);
  if (enlarged_pointer != nullptr) destroy_bitmap(enlarged_pointer);
  enlarged_pointer =
      create_bitmap(presented_size(whole->w, eighths), presented_size(whole->h, eighths));
  if (enlarged_pointer != nullptr) {
    const int focus_x = mouse_x_focus, focus_y = mouse_y_focus;
    stretch_blit(whole, enlarged_pointer, 0, 0, whole->w, whole->h, 0, 0, enlarged_pointer->w,
                 enlarged_pointer->h);
    set_mouse_sprite(enlarged_pointer);
    set_mouse_sprite_focus(first_shown(focus_x, eighths), first_shown(focus_y, eighths));
  }
  destroy_bitmap(whole);
  return true;
}

void affiche(BITMAP* bitmap) {
  draw_board(bitmap, board_origin(SCREEN_WIDTH, SCREEN_HEIGHT));
  acquire_screen();
  if (presentation_eighths == SCALE_EIGHTHS) {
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
