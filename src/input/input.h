// Keyboard and mouse state as the main loop sees it. The library's input
// thread updates key[] and mouse_b about every 10 ms, so a press released
// within one wake never shows there. The callbacks installed here latch every
// button press and every press of Escape and the main Enter key; each query
// below reports a latched press once (then forgets it). Held keys and
// buttons still act on every pass. Each latched press also wakes the loop
// from its wait for input (wake_loop()).
// The library publishes the mouse's buttons and its position in separate
// variables, which the loop, on another thread, could read from two updates:
// a press with the place the pointer had before it, or a button already
// released with the place the pointer went to after. So the mouse callback,
// which the library calls once an update is published, keeps the buttons
// and the position of that update together, and the loop reads them as one.
#pragma once

constexpr int BUTTON_LEFT = 1;
constexpr int BUTTON_RIGHT = 2;
constexpr int BUTTON_MIDDLE = 4;

// Where the pointer is, in pixels of the picture: the one shown at the
// library's position in the window, which is that position divided by the
// factor the picture is presented at, rounded down.
struct PicturePosition {
  int x;
  int y;
};

// Mouse buttons (BUTTON_* bits, and any others the library reports) and
// where the pointer was when they were so.
struct MouseInput {
  int buttons;
  PicturePosition pointer;
};

// The factor pictures are presented at, in eighths (SCALE_EIGHTHS, 1x,
// until set).
void set_pointer_scale(int eighths);

// Hooks the latches into the library. Call after install_keyboard() and
// install_mouse().
void install_input_latches();

// The library callbacks, exposed so that tests can feed them events. The
// mouse one reads the update the library has just published (mouse_b,
// mouse_x, mouse_y), as the library calls it.
void latch_mouse_event(int flags);
void latch_key_event(int scancode);

// When a button was pressed since the last call: the buttons down at the
// latest such press and every other button pressed since the last call,
// with where the pointer was at that press. Otherwise the buttons down now
// and where the pointer is.
MouseInput take_mouse();

// Escape / the main Enter key down now or pressed since the last call.
bool take_escape();
bool take_enter();
