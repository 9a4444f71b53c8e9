// X11: the library's input thread reads the X connection only about every
// 10 ms, so the main loop asks here whether input is waiting and, if so, has
// the library handle it at once on this thread; while nothing is held it
// sleeps until the connection has something to read or a latch wakes it.
// And the library's pointer is made to take the X pointer's position as it
// is, on a plain X server as under a Wayland compositor's Xwayland.
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xalleg.h>

#include <cerrno>
#include <cstdint>

#include "input/platform.h"

namespace {

// Written by wake_loop() on whichever thread the library calls the latches
// on, and read empty by the wait. A counter, not a flag: writes made while
// nobody waits add up, and the next wait finds them. Made as the program
// starts, before any thread of the library's: a static made on first use
// would need the C++ library's guard, and so its binary, in every run.
const int wake_descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

}  // namespace

void pump_input() {
  Display* const display = _xwin.display;
  if (display == nullptr) return;
  // Unread bytes on the socket, or events Xlib has already queued (a reply
  // read for another request can bring them in).
  pollfd socket{ConnectionNumber(display), POLLIN, 0};
  bool waiting = poll(&socket, 1, 0) > 0;
  if (!waiting) {
    XLOCK();
    waiting = XEventsQueued(display, QueuedAlready) > 0;
    XUNLOCK();
  }
  // Takes the library's X lock itself, and runs the same handler, and so the
  // same callbacks, as the library's thread.
  if (waiting) _xwin_handle_input();
}

void wait_for_input() {
  Display* const display = _xwin.display;
  if (display != nullptr) {
    // Events Xlib has already read off the socket would not wake poll().
    XLOCK();
    const bool queued = XEventsQueued(display, QueuedAlready) > 0;
    XUNLOCK();
    if (queued) return;
  }
  // The library's thread may read what arrives before this thread does;
  // what it finds that matters (a press) then reaches a latch, which wakes
  // the loop through the other descriptor. poll() skips a negative one.
  pollfd ready[2] = {{wake_descriptor, POLLIN, 0},
                     {display != nullptr ? ConnectionNumber(display) : -1, POLLIN, 0}};
  while (poll(ready, 2, -1) < 0 && errno == EINTR) {
  }
  // Emptied only once the wait is over: a latch set from now on is either
  // taken by the pass that follows or wakes the next wait.
  if (ready[0].revents & POLLIN) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(wake_descriptor, &count, sizeof count);
  }
}

void wake_loop() {
  const std::uint64_t one = 1;
  // Only fails when the counter would overflow, which leaves it signalled.
  [[maybe_unused]] const ssize_t put = write(wake_descriptor, &one, sizeof one);
}

void follow_system_pointer() {
  // Placing the pointer at start-up puts the library in a "mickey" mode for
  // about two seconds: it reads motion as relative, warps the X pointer back
  // to the window's centre, and warps it once more when the mode ends. The
  // program never reads mickeys, so the mode serves it nothing. Under a
  // Wayland compositor it does harm: Xwayland answers a warp of a hidden
  // pointer by locking the real one and feeding the X server relative
  // motion, which the server then accelerates, so the library's pointer, and
  // the cell a click acts on, drift away from the user's pointer. Without
  // the mode the library takes every absolute position the server reports
  // and warps nothing.
  if (_xwin.display == nullptr) return;
  XLOCK();
  _xwin.mouse_warped = 0;
  // Setting the mode also put the library's pointer at the window's centre,
  // wherever the X pointer is, and it moves it only on the next motion. A
  // window that opens under a resting pointer gets none until the user
  // moves it, and under GNOME's mutter at times none even then: the
  // library's pointer stayed drawn at the centre with the real one in a
  // corner. So it starts where the server says the pointer is, as the
  // library's own handler of the pointer entering the window would put it.
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int keys_and_buttons = 0;
  const bool inside = XQueryPointer(_xwin.display, _xwin.window, &root, &child, &root_x, &root_y,
                                    &x, &y, &keys_and_buttons) &&
                      x >= 0 && y >= 0 && x < _xwin.window_width && y < _xwin.window_height;
  if (inside && _xwin_mouse_interrupt != nullptr) {
    _mouse_on = TRUE;
    _xwin_mouse_interrupt(x - _mouse_x, y - _mouse_y, 0, 0, _mouse_b);
  }
  XUNLOCK();
}
