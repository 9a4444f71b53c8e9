/* The web port of Allegro 4, for programs built with Emscripten: what a
 * program needs beyond the portable API.
 *
 * The library draws into the page's <canvas> (Module.canvas), reads the
 * keyboard and mouse from that canvas and shows allegro_message() text
 * through Module.allegroMessage(text) when the page defines it. All of that
 * happens while the program has given the browser its turn: a program whose
 * loop never waits must call allegro_web_yield() once a pass, or the page
 * neither paints nor delivers input.
 *
 * A program with nothing to do until the next input calls
 * allegro_web_wait() instead.
 *
 * The program is linked with -sASYNCIFY and both in -sASYNCIFY_IMPORTS
 * (the allegro::allegro target of the build says so).
 */
#ifndef WEB_ALLEGRO_H
#define WEB_ALLEGRO_H

#ifdef __cplusplus
extern "C" {
#endif

/* Returns once the browser has had its turn: pending input events handled,
 * timers run and, when a frame is due, the canvas painted. Waits for
 * nothing else: a loop that calls it once a pass still runs thousands of
 * passes a second. */
void allegro_web_yield(void);

/* Returns once the library has taken the next input event from the page (a
 * key pressed or released, a button, a move of the pointer, the keyboard
 * lost), with the browser's turn given meanwhile for as long as that takes:
 * timers run and frames are painted, and the page costs what an idle page
 * costs. */
void allegro_web_wait(void);

#ifdef __cplusplus
}
#endif

#endif
