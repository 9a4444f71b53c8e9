// X11: the library's input thread reads the X connection only about every
// 10 ms. The main loop asks here whether input is waiting and, if so, has the
// library handle it at once on this thread.
#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <poll.h>
#include <xalleg.h>

#include "input/platform.h"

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
