// Keyboard and mouse state as the main loop sees it. The library's input
// thread updates key[] and mouse_b about every 10 ms, so a press released
// within one wake never shows there. The callbacks installed here latch every
// button press and every press of Escape and the main Enter key; each query
// below reports a latched press once (then forgets it) on top of whatever is
// held down now. Held keys and buttons still act on every pass. Each latched
// press also wakes the loop from its wait for input (wake_loop()).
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
PicturePosition pointer_position();

// The factor pictures are presented at, in eighths (SCALE_EIGHTHS, 1x,
// until set).
void set_pointer_scale(int eighths);

// Hooks the latches into the library. Call after install_keyboard() and
// install_mouse().
void install_input_latches();

// The library callbacks, exposed so that tests can feed them events.
void latch_mouse_event(int flags);
void latch_key_event(int scancode);

// Mouse buttons (BUTTON_* bits, and any others the library reports) down now
// or pressed since the last call.
int take_buttons();

// Escape / the main Enter key down now or pressed since the last call.
bool take_escape();
bool take_enter();
