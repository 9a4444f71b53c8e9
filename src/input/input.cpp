#include "input/input.h"

#include <allegro.h>

#include <atomic>
#include <cstdint>

#include "display/display.h"
#include "input/platform.h"

namespace {

// A mouse update in one word, so that its buttons and its position are read
// together: the buttons in the high half, the position in window pixels in
// the low one, 16 bits each, as the library's mouse_pos packs it.
using MouseWord = std::uint64_t;

MouseWord pack(int buttons, int x, int y) {
  return MouseWord{static_cast<std::uint32_t>(buttons)} << 32 |
         MouseWord{static_cast<std::uint16_t>(x)} << 16 | static_cast<std::uint16_t>(y);
}

int buttons_of(MouseWord w) { return static_cast<int>(w >> 32); }

// Written by the library's input thread, read (and the latches cleared) by
// the main loop.
std::atomic<MouseWord> published_mouse{0};  // the last update
std::atomic<MouseWord> latched_mouse{0};    // presses since the last take; 0: none
std::atomic<bool> latched_escape{false};
std::atomic<bool> latched_enter{false};

int pointer_eighths = SCALE_EIGHTHS;

constexpr int KEY_RELEASED_BIT = 0x80;  // set in the scancode of a key release

}  // namespace

void latch_mouse_event(int flags) {
  // The library calls this once the update is published, on the thread that
  // made it (on X11, under its lock): nothing changes these meanwhile.
  const int buttons = mouse_b, x = mouse_x, y = mouse_y;
  published_mouse = pack(buttons, x, y);
  int pressed = 0;
  if (flags & MOUSE_FLAG_LEFT_DOWN) pressed |= BUTTON_LEFT;
  if (flags & MOUSE_FLAG_RIGHT_DOWN) pressed |= BUTTON_RIGHT;
  if (flags & MOUSE_FLAG_MIDDLE_DOWN) pressed |= BUTTON_MIDDLE;
  if (pressed == 0) return;
  // This press's update, with the buttons of any press not taken yet.
  MouseWord latched = latched_mouse.load();
  while (!latched_mouse.compare_exchange_weak(
      latched, pack(buttons_of(latched) | buttons | pressed, x, y))) {
  }
  // Latched first: the loop that the wake-up ends must find the press.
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

MouseInput take_mouse() {
  const MouseWord latched = latched_mouse.exchange(0);
  const MouseWord w = latched != 0 ? latched : published_mouse.load();
  const int x = static_cast<std::int16_t>(w >> 16), y = static_cast<std::int16_t>(w);
  // The position is never negative in the window, so the division rounds
  // down, as the presentation does.
  return {buttons_of(w),
          {x * SCALE_EIGHTHS / pointer_eighths, y * SCALE_EIGHTHS / pointer_eighths}};
}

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
