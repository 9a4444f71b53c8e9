#include "input/input.h"

#include <allegro.h>

#include <atomic>

#include "display/display.h"
#include "input/platform.h"

namespace {

// Written by the library's input thread, read and cleared by the main loop.
std::atomic<int> latched_buttons{0};
std::atomic<bool> latched_escape{false};
std::atomic<bool> latched_enter{false};

int pointer_eighths = SCALE_EIGHTHS;

constexpr int KEY_RELEASED_BIT = 0x80;  // set in the scancode of a key release

}  // namespace

void latch_mouse_event(int flags) {
  int pressed = 0;
  if (flags & MOUSE_FLAG_LEFT_DOWN) pressed |= BUTTON_LEFT;
  if (flags & MOUSE_FLAG_RIGHT_DOWN) pressed |= BUTTON_RIGHT;
  if (flags & MOUSE_FLAG_MIDDLE_DOWN) pressed |= BUTTON_MIDDLE;
  if (pressed == 0) return;
  // Latched first: the loop that the wake-up ends must find the press.
  latched_buttons.fetch_or(pressed);
  wake_loop();
}

void latch_key_event(int scancode) {
  if (scancode & KEY_RELEASED_BIT) return;
  // Only the main Enter key: the keypad's Enter has its own code.
  if (scancode == KEY_ESC) {
    latched_escape = true;
  } else if (scancode == KEY_ENTER) {
    latched_enter = true;
  } else {
    return;
  }
  wake_loop();
}

void install_input_latches() {
  mouse_callback = latch_mouse_event;
  keyboard_lowlevel_callback = latch_key_event;
}

void set_pointer_scale(int eighths) { pointer_eighths = eighths; }

PicturePosition pointer_position() {
  // The position is never negative in the window, so the division rounds
  // down, as the presentation does.
  return {mouse_x * SCALE_EIGHTHS / pointer_eighths, mouse_y * SCALE_EIGHTHS / pointer_eighths};
}

int take_buttons() { return mouse_b | latched_buttons.exchange(0); }

// The latch is taken first, so that a latched press is consumed even while
// the key is held, and does not act a second time after release.
bool take_escape() {
  const bool latched = latched_escape.exchange(false);
  return latched || key[KEY_ESC] != 0;
}

bool take_enter() {
  const bool latched = latched_enter.exchange(false);
  return latched || key[KEY_ENTER] != 0;
}
