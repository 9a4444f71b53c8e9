/* The web mouse driver: the canvas's mouse events, in the canvas's own
 * pixels however the page scales it, each handed to the library's own input
 * code (_handle_mouse_input) as it comes, so that mouse_x, mouse_y, mouse_b
 * and mouse_callback see it as they see the X11 mouse. Buttons are 1 (left),
 * 2 (right) and 4 (middle); the canvas's right-click menu is suppressed.
 * A finger or a pen on the canvas comes as the mouse too, with the buttons
 * the page chooses (library_allegro_web.js says how).
 *
 * A browser never moves the user's pointer, and tells a page where it is
 * only when it moves: the library's pointer is shown once the pointer is
 * over the canvas (as the X11 driver shows it once the pointer enters its
 * window) and hidden when it leaves.
 */
#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "wintern.h"

static int web_mouse_init(void);
static void web_mouse_exit(void);
static void web_mouse_position(int x, int y);
static void web_mouse_set_range(int x1, int y1, int x2, int y2);
static void web_mouse_get_mickeys(int* mickeyx, int* mickeyy);

static MOUSE_DRIVER mouse_web = {
    MOUSE_WEB,
    empty_string,
    empty_string,
    "Web mouse",
    web_mouse_init,
    web_mouse_exit,
    NULL, /* poll */
    NULL, /* timer_poll */
    web_mouse_position,
    web_mouse_set_range,
    NULL, /* set_speed: the user's own setting holds */
    web_mouse_get_mickeys,
    NULL, /* analyse_data */
    NULL, /* enable_hardware_cursor */
    NULL  /* select_system_cursor */
};

_DRIVER_INFO _web_mouse_driver_list[] = {{MOUSE_WEB, &mouse_web, TRUE}, {0, NULL, 0}};

static int installed;
static int min_x, min_y, max_x = 319, max_y = 199;
static int mickey_x, mickey_y;

static int web_mouse_init(void) {
  _mouse_on = FALSE;
  allegro_web_mouse_listen(1);
  installed = TRUE;
  return 3;
}

static void web_mouse_exit(void) {
  allegro_web_mouse_listen(0);
  installed = FALSE;
}

static void web_mouse_position(int x, int y) {
  _mouse_x = CLAMP(min_x, x, max_x);
  _mouse_y = CLAMP(min_y, y, max_y);
  mickey_x = mickey_y = 0;
}

static void web_mouse_set_range(int x1, int y1, int x2, int y2) {
  min_x = x1;
  min_y = y1;
  max_x = x2;
  max_y = y2;
  _mouse_x = CLAMP(min_x, _mouse_x, max_x);
  _mouse_y = CLAMP(min_y, _mouse_y, max_y);
}

static void web_mouse_get_mickeys(int* mickeyx, int* mickeyy) {
  *mickeyx = mickey_x;
  *mickeyy = mickey_y;
  mickey_x = mickey_y = 0;
}

/* (x, y): the pointer on the canvas, in its pixels (outside it while a
 * button pressed on it is held); buttons: 1 | 2 | 4 as held now; inside:
 * whether the pointer is over the canvas. */
void allegro_web_on_mouse(int x, int y, int buttons, int inside) {
  if (!installed) return;
  /* Outside the canvas the pointer is followed only while a button pressed
   * on it is held, as a window follows it then; a pointer that just leaves
   * keeps its last place, as with the X11 driver. */
  if (inside || buttons) {
    x = CLAMP(min_x, x, max_x);
    y = CLAMP(min_y, y, max_y);
    mickey_x += x - _mouse_x;
    mickey_y += y - _mouse_y;
    _mouse_x = x;
    _mouse_y = y;
  }
  _mouse_b = buttons & 7;
  /* The library's TRUE is -1, and it redraws its pointer on every tick of
   * its timer while _mouse_on differs from the TRUE it last drew with: a
   * page with the pointer resting over the canvas was sent a new picture a
   * hundred times a second. */
  _mouse_on = inside ? TRUE : FALSE;
  _handle_mouse_input();
}
