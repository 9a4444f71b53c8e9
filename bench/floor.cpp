// The floor: the least the library does for the same job when called
// plainly. Same window, mode and palette, pointer shown; on every pass with a
// button down it draws 100 filled and outlined cells into a memory bitmap and
// presents it with a plain blit. So that a click shows, the cells' colour
// tells which 8-pixel column the pointer is in, the way the program's
// readout tells its cell: every redraw during one press draws the same
// picture. Enter installs the other of two fixed palettes with a plain
// set_palette() and redraws, the least a new palette costs. Escape quits.
// With a factor K as its argument (a whole number of eighths, such as 1.5),
// the window is K times the size and the picture is presented enlarged with
// a plain stretch_blit().
// With "idle" after K, it is the idle floor: the same window and first
// picture, pointer shown, then nothing but naps of 100 ms until Escape (ten
// wake-ups a second, a few microseconds each), so that what its idle window
// costs is the library's own threads.
#include <allegro.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const double k = argc > 1 ? std::atof(argv[1]) : 1;
  if (k < 1) return 2;
  const int w = static_cast<int>(800 * k), h = static_cast<int>(600 * k);
  const bool idle = argc > 2 && std::strcmp(argv[2], "idle") == 0;
  if (allegro_init() != 0) return 1;
  install_keyboard();
  install_mouse();
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0) != 0) return 1;
  BITMAP* buffer = create_bitmap(800, 600);
  if (!buffer) return 1;
  clear_to_color(buffer, 0);

  PALETTE palettes[2];
  for (int i = 0; i < PAL_SIZE; ++i) {
    palettes[0][i].r = palettes[0][i].g = palettes[0][i].b = static_cast<unsigned char>(i / 4);
    palettes[1][i].r = palettes[1][i].b = 0;
    palettes[1][i].g = static_cast<unsigned char>(63 - i / 4);
  }
  int shown = 0;
  set_palette(palettes[shown]);

  auto redraw = [&] {
    const int fill = static_cast<int>(mouse_x / k / 8) % 2 ? 150 : 100;
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 10; ++j) {
        const int x = 200 + 40 * j, y = 100 + 40 * i;
        rectfill(buffer, x, y, x + 40, y + 40, fill);
        rect(buffer, x, y, x + 40, y + 40, 255);
      }
    }
    if (k == 1) {
      blit(buffer, screen, 0, 0, 0, 0, 800, 600);
    } else {
      stretch_blit(buffer, screen, 0, 0, 800, 600, 0, 0, w, h);
    }
  };
  redraw();
  show_mouse(screen);
  if (idle) {
    // Without the library's timer, rest() would spin; the pointer shown
    // has most likely installed it already, and then this does nothing.
    install_timer();
    while (!key[KEY_ESC]) rest(100);
    return 0;
  }
  while (!key[KEY_ESC]) {
    if (key[KEY_ENTER]) {
      shown = 1 - shown;
      set_palette(palettes[shown]);
      redraw();
    }
    if (mouse_b) redraw();
  }
  return 0;
}
END_OF_MAIN()
