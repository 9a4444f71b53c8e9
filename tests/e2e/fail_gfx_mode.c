/* Preloaded into the program: every graphics mode but text mode fails, with
 * an error text full of conversion specifiers that must reach the user as
 * they are. */
#include <allegro.h>

/* Weak, so that the helper programs the library starts (which also inherit
 * the preload) load without it. */
#pragma weak allegro_error

const char fail_gfx_mode_text[] = "No %s mode at %d x %d (%n%%)";

int set_gfx_mode(int card, int w, int h, int v_w, int v_h) {
  (void)w;
  (void)h;
  (void)v_w;
  (void)v_h;
  if (card == GFX_TEXT) return 0;
  ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, fail_gfx_mode_text);
  return -1;
}
