/* The web graphics driver: an 8-bit screen bitmap in memory, shown on the
 * page's canvas through the palette, enlarged by the page's factor.
 *
 * The page gives the canvas the largest whole number of eighths of a device
 * pixel per screen pixel that fits the canvas's container, at least one
 * (library_allegro_web.js), and the canvas as many pixels as the device
 * pixels it covers: device pixel (X, Y) shows screen pixel (floor(X / F),
 * floor(Y / F)), converted here, so that the browser never resamples it.
 *
 * Every drawing routine of the library reaches a screen line through the
 * bitmap's write_bank, so that is where lines are marked changed; a palette
 * change marks them all. Once a frame (the browser's animation frames, which
 * come only while the program yields) the changed lines are converted to
 * RGBA and put on the canvas, so the picture a program leaves when it yields
 * is what the page shows. Each 6-bit palette component v is shown as
 * (v << 2) | (v >> 4), as the library's X11 driver shows it on a 24-bit
 * display.
 */
#include <stdlib.h>
#include <string.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "wintern.h"

static BITMAP* web_gfx_init(int w, int h, int v_w, int v_h, int color_depth);
static void web_gfx_exit(BITMAP* bmp);
static void web_gfx_set_palette(AL_CONST RGB* p, int from, int to, int retracesync);

static GFX_DRIVER gfx_web = {
    GFX_WEB_CANVAS,
    empty_string,
    empty_string,
    "HTML canvas",
    web_gfx_init,
    web_gfx_exit,
    NULL, /* scroll */
    NULL, /* vsync */
    web_gfx_set_palette,
    NULL, /* request_scroll */
    NULL, /* poll_scroll */
    NULL, /* enable_triple_buffer */
    NULL, /* create_video_bitmap */
    NULL, /* destroy_video_bitmap */
    NULL, /* show_video_bitmap */
    NULL, /* request_video_bitmap */
    NULL, /* create_system_bitmap */
    NULL, /* destroy_system_bitmap */
    NULL, /* set_mouse_sprite */
    NULL, /* show_mouse */
    NULL, /* hide_mouse */
    NULL, /* move_mouse */
    NULL, /* drawing_mode */
    NULL, /* save_video_state */
    NULL, /* restore_video_state */
    NULL, /* set_blender_mode */
    NULL, /* fetch_mode_list */
    0,    /* w: set by init */
    0,    /* h: set by init */
    TRUE, /* linear */
    0,    /* bank_size */
    0,    /* bank_gran */
    0,    /* vid_mem */
    0,    /* vid_phys_base */
    TRUE  /* windowed */
};

_DRIVER_INFO _web_gfx_driver_list[] = {{GFX_WEB_CANVAS, &gfx_web, TRUE}, {0, NULL, 0}};

#define EIGHTHS 8 /* the factor's unit: F = eighths / EIGHTHS */

static int screen_w;
static int screen_h;
static int eighths = EIGHTHS; /* the factor the canvas shows the screen at */
static int shown_w;           /* the canvas's size, eighths / EIGHTHS times the screen's */
static int shown_h;
static unsigned char* pixels;  /* the screen bitmap's memory, one byte a pixel */
static uint32_t* rgba;         /* the picture as the canvas gets it, enlarged */
static int* column_of;         /* per canvas column: the screen column it shows */
static unsigned char* changed; /* per line: drawn since last shown */
static int any_changed;
static uint32_t colours[PAL_SIZE]; /* palette index to RGBA, as stored in memory */

/* The first change since the picture was last shown asks for the browser's
 * next frame, which shows it: a page that draws nothing asks for no frame. */
static void note_change(void) {
  if (!any_changed) {
    any_changed = TRUE;
    allegro_web_canvas_changed();
  }
}

static void mark_all_changed(void) {
  memset(changed, 1, screen_h);
  note_change();
}

/* The screen's write_bank: the address of a line about to be drawn. */
static uintptr_t web_write_line(BITMAP* bmp, int line) {
  int y = line + bmp->y_ofs;

  if (y >= 0 && y < screen_h) {
    changed[y] = 1;
    note_change();
  }
  return (uintptr_t)bmp->line[line];
}

static void web_unwrite_line(BITMAP* bmp) { (void)bmp; }

/* The first canvas line or column that shows screen line or column `n`. */
static int first_shown(int n) { return (n * eighths + EIGHTHS - 1) / EIGHTHS; }

/* Converts and shows every line changed since the last call, in runs of
 * neighbouring lines, each screen line as the canvas lines that show it. */
static void show_changes(void) {
  int y, x, top = -1;

  if (!any_changed) return;
  any_changed = FALSE;

  for (y = 0; y <= screen_h; y++) {
    if (y < screen_h && changed[y]) {
      const unsigned char* s = pixels + (size_t)y * screen_w;
      const int first = first_shown(y), end = first_shown(y + 1);
      uint32_t* d = rgba + (size_t)first * shown_w;
      int line;

      changed[y] = 0;
      if (eighths == EIGHTHS) {
        for (x = 0; x < screen_w; x++) d[x] = colours[s[x]];
      } else {
        for (x = 0; x < shown_w; x++) d[x] = colours[s[column_of[x]]];
      }
      for (line = first + 1; line < end; line++) {
        memcpy(rgba + (size_t)line * shown_w, d, (size_t)shown_w * sizeof *d);
      }
      if (top < 0) top = y;
    } else if (top >= 0) {
      allegro_web_canvas_put(rgba, shown_w, shown_h, first_shown(top), first_shown(y));
      top = -1;
    }
  }
}

/* The canvas at `factor` eighths: its picture made for that size, then
 * shown whole at the next frame. Returns 0, or -1 when there is no memory
 * for it (the factor is then unchanged). */
static int show_at(int factor) {
  const int w = screen_w * factor / EIGHTHS, h = screen_h * factor / EIGHTHS;
  uint32_t* new_rgba = malloc((size_t)w * h * sizeof *new_rgba);
  int* new_columns = malloc((size_t)w * sizeof *new_columns);
  int x;

  if (!new_rgba || !new_columns) {
    free(new_rgba);
    free(new_columns);
    return -1;
  }
  free(rgba);
  free(column_of);
  rgba = new_rgba;
  column_of = new_columns;
  eighths = factor;
  shown_w = w;
  shown_h = h;
  for (x = 0; x < w; x++) column_of[x] = x * EIGHTHS / eighths;
  mark_all_changed();
  return 0;
}

int allegro_web_on_scale(int factor) {
  if (!pixels || factor < EIGHTHS) return eighths;
  if (factor != eighths && show_at(factor) != 0) return eighths;
  return factor;
}

void allegro_web_on_frame(void) {
  if (pixels) show_changes();
}

static void release(void) {
  free(pixels);
  free(rgba);
  free(column_of);
  free(changed);
  pixels = NULL;
  rgba = NULL;
  column_of = NULL;
  changed = NULL;
}

static BITMAP* web_gfx_init(int w, int h, int v_w, int v_h, int color_depth) {
  BITMAP* bmp;
  int i;

  if (color_depth != 8) {
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
    return NULL;
  }
  if (w <= 0 || h <= 0 || v_w > w || v_h > h) {
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Resolution not supported"));
    return NULL;
  }

  switch (allegro_web_canvas_open(w, h)) {
    case 0:
      break;
    case -1:
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE,
               get_config_text("The page has no canvas to draw on"));
      return NULL;
    default:
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE,
               get_config_text("The browser cannot draw on the page's canvas"));
      return NULL;
  }

  screen_w = w;
  screen_h = h;
  pixels = calloc((size_t)w * h, 1);
  changed = malloc(h);
  bmp = pixels && changed && show_at(EIGHTHS) == 0
            ? _make_bitmap(w, h, (uintptr_t)pixels, &gfx_web, 8, w)
            : NULL;
  if (!bmp) {
    release();
    allegro_web_canvas_close();
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
    return NULL;
  }

  bmp->write_bank = (void*)web_write_line;
  bmp->vtable->unwrite_bank = (void*)web_unwrite_line;
  gfx_web.w = w;
  gfx_web.h = h;
  gfx_web.vid_mem = (long)w * h;

  /* Black until the program sets a palette, as a new window is. */
  for (i = 0; i < PAL_SIZE; i++) colours[i] = 0xFF000000u;
  /* The page's factor for its room, from now on. */
  if (show_at(allegro_web_canvas_fit()) != 0) {
    destroy_bitmap(bmp);
    release();
    allegro_web_canvas_close();
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
    return NULL;
  }
  return bmp;
}

static void web_gfx_exit(BITMAP* bmp) {
  (void)bmp;
  /* The canvas keeps the last picture: show what was drawn since the last
   * frame, then stop. */
  show_changes();
  allegro_web_canvas_close();
  release();
}

static int six_to_eight(int v) {
  v &= 63;
  return (v << 2) | (v >> 4);
}

static void web_gfx_set_palette(AL_CONST RGB* p, int from, int to, int retracesync) {
  int i;

  (void)retracesync;
  for (i = from; i <= to; i++) {
    colours[i] = 0xFF000000u | ((uint32_t)six_to_eight(p[i].b) << 16) |
                 ((uint32_t)six_to_eight(p[i].g) << 8) | (uint32_t)six_to_eight(p[i].r);
  }
  if (pixels) mark_all_changed();
}
