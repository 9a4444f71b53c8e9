// The floor: the least the library does for the same job when called
// plainly. Same window, mode and palette, pointer shown; on every pass with a
// button down it draws 100 filled and outlined cells into a memory bitmap and
// presents it with a plain blit. So that a click shows, the cells' colour
// tells which 8-pixel column the pointer is in, the way the program's
// readout tells its cell: every redraw during one press draws the same
// picture. Escape quits.
#include <allegro.h>

int main() {
  if (allegro_init() != 0) return 1;
  install_keyboard();
  install_mouse();
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0) return 1;
  BITMAP* buffer = create_bitmap(800, 600);
  if (!buffer) return 1;
  clear_to_color(buffer, 0);

  PALETTE palette;
  for (int i = 0; i < PAL_SIZE; ++i) {
    palette[i].r = palette[i].g = palette[i].b = static_cast<unsigned char>(i / 4);
  }
  set_palette(palette);

  auto redraw = [&] {
    const int fill = (mouse_x / 8) % 2 ? 150 : 100;
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 10; ++j) {
        const int x = 200 + 40 * j, y = 100 + 40 * i;
        rectfill(buffer, x, y, x + 40, y + 40, fill);
        rect(buffer, x, y, x + 40, y + 40, 255);
      }
    }
    blit(buffer, screen, 0, 0, 0, 0, 800, 600);
  };
  redraw();
  show_mouse(screen);
  while (!key[KEY_ESC]) {
    if (mouse_b) redraw();
  }
  return 0;
}
END_OF_MAIN()
