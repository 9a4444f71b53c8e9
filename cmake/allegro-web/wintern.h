/* Inside the web port: the drivers' lists, and the browser side
 * (library_allegro_web.js) as the drivers call it. The browser side calls
 * back the drivers' allegro_web_on_* functions, each while the program has
 * given the browser its turn (allegro_web_yield), never in the middle of the
 * program's own code.
 */
#ifndef WEB_ALLEGRO_INTERN_H
#define WEB_ALLEGRO_INTERN_H

#include <emscripten/emscripten.h>
#include <stdint.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"

#define GFX_WEB_CANVAS AL_ID('W', 'C', 'A', 'N')
#define KEYBOARD_WEB AL_ID('W', 'E', 'B', 'K')
#define MOUSE_WEB AL_ID('W', 'E', 'B', 'M')
#define TIMERDRV_WEB AL_ID('W', 'E', 'B', 'T')

extern _DRIVER_INFO _web_gfx_driver_list[];
extern _DRIVER_INFO _web_keyboard_driver_list[];
extern _DRIVER_INFO _web_mouse_driver_list[];
extern _DRIVER_INFO _web_timer_driver_list[];

/* Shows the text on the page (Module.allegroMessage), else on the console. */
void allegro_web_message(const char* text);
/* The page's title. */
void allegro_web_set_title(const char* title);
/* The page's file name, as the program's name. */
void allegro_web_page_name(char* output, int size);

/* Makes Module.canvas w x h pixels; 0, else -1 without a canvas and -2 when
 * it cannot draw in 2D. */
int allegro_web_canvas_open(int w, int h);
/* Gives the canvas the largest whole number of eighths of a device pixel
 * per screen pixel that fits its container (at least 8), and returns it;
 * from then on, until the canvas is closed, calls allegro_web_on_scale()
 * whenever that number changes. */
int allegro_web_canvas_fit(void);
/* Calls allegro_web_on_frame() once, at the browser's next frame. */
void allegro_web_canvas_changed(void);
/* Calls it no more. */
void allegro_web_canvas_close(void);
/* Copies rows [top, bottom) of an RGBA picture w pixels wide, held at
 * rgba, onto the canvas. */
void allegro_web_canvas_put(const uint32_t* rgba, int w, int h, int top, int bottom);

/* Tells the browser side which KeyboardEvent.code is which KEY_*. */
void allegro_web_keyboard_map(const char* code, int scancode);
/* Starts (1) or stops (0) calling allegro_web_on_key() and
 * allegro_web_on_keyboard_blur() for the canvas's key events. */
void allegro_web_keyboard_listen(int on);
/* Starts (1) or stops (0) calling allegro_web_on_mouse() for the canvas's
 * mouse events, and hides the browser's pointer over the canvas meanwhile
 * (the library draws its own). */
void allegro_web_mouse_listen(int on);
/* Calls allegro_web_on_timer() after ms milliseconds; a second call before
 * then moves the time. ms < 0 cancels it. */
void allegro_web_timer_at(double ms);

/* The modifier bits allegro_web_on_key() receives. */
#define WEB_MOD_SHIFT 1
#define WEB_MOD_CTRL 2
#define WEB_MOD_ALT 4
#define WEB_MOD_META 8
#define WEB_MOD_CAPSLOCK 16
#define WEB_MOD_NUMLOCK 32
#define WEB_MOD_SCROLLLOCK 64

/* The drivers' side of the events, exported for the browser side. */
EMSCRIPTEN_KEEPALIVE void allegro_web_on_frame(void);
/* The canvas is to show the screen at `eighths`: returns the factor it is
 * shown at from now on (the old one where there is no memory for it). */
EMSCRIPTEN_KEEPALIVE int allegro_web_on_scale(int eighths);
EMSCRIPTEN_KEEPALIVE void allegro_web_on_key(int scancode, int unicode, int pressed, int modifiers);
EMSCRIPTEN_KEEPALIVE void allegro_web_on_keyboard_blur(void);
EMSCRIPTEN_KEEPALIVE void allegro_web_on_mouse(int x, int y, int buttons, int inside);
EMSCRIPTEN_KEEPALIVE void allegro_web_on_timer(void);

#endif
