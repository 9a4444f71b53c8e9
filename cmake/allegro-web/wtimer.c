/* The web timer driver: the library's timer queue run from the browser's
 * own timers, so its callbacks (the library's pointer, redrawn when the
 * mouse moves, among them) run while the program yields, and never in the
 * middle of the program's drawing. Each run passes on the time really gone
 * by, so callbacks keep their rate on average even when the browser runs
 * the timer late.
 */
#include <emscripten/emscripten.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "wintern.h"

static int web_timer_init(void);
static void web_timer_exit(void);
static void web_timer_rest(unsigned int ms, void (*callback)(void));

static TIMER_DRIVER timer_web = {
    TIMERDRV_WEB,   empty_string,   empty_string, "Web timer",
    web_timer_init, web_timer_exit, NULL, /* install_int: the library's own queue */
    NULL,                                 /* remove_int */
    NULL,                                 /* install_param_int */
    NULL,                                 /* remove_param_int */
    NULL,                                 /* can_simulate_retrace */
    NULL,                                 /* simulate_retrace */
    web_timer_rest};

_DRIVER_INFO _web_timer_driver_list[] = {{TIMERDRV_WEB, &timer_web, TRUE}, {0, NULL, 0}};

/* The longest run between two ticks, so that a callback added meanwhile
 * waits no longer than that for its first call. */
#define MOST_MSEC 10.0

static int running;
static double last_tick;   /* emscripten_get_now() of the last tick, ms */
static double carry_ticks; /* timer units passed on in the next tick */

static int web_timer_init(void) {
  running = TRUE;
  last_tick = emscripten_get_now();
  carry_ticks = 0;
  allegro_web_timer_at(MOST_MSEC);
  return 0;
}

static void web_timer_exit(void) {
  running = FALSE;
  allegro_web_timer_at(-1);
}

/* Only allegro_web_yield() gives the browser its turn, so the queue does not
 * run meanwhile: rest() waits by the clock, calling the callback while it
 * waits. */
static void web_timer_rest(unsigned int ms, void (*callback)(void)) {
  const double end = emscripten_get_now() + ms;

  while (emscripten_get_now() < end) {
    if (callback) callback();
  }
}

void allegro_web_on_timer(void) {
  double now, ticks, wait;
  long next;

  if (!running) return;
  now = emscripten_get_now();
  ticks = (now - last_tick) * (TIMERS_PER_SECOND / 1000.0) + carry_ticks;
  last_tick = now;
  /* A page in a background tab gets its timers rarely: the queue then
   * catches up by at most a second, not every call it missed. */
  if (ticks > TIMERS_PER_SECOND) ticks = TIMERS_PER_SECOND;
  carry_ticks = ticks - (long)ticks;
  next = _handle_timer_tick((int)ticks);
  if (!running) return;
  wait = next * (1000.0 / TIMERS_PER_SECOND);
  allegro_web_timer_at(wait < 1.0 ? 1.0 : wait > MOST_MSEC ? MOST_MSEC : wait);
}
