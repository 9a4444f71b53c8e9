// X11: the window's WM_CLASS and icon, and the library's connection flushed
// after every picture.
#include <allegro.h>
#include <xalleg.h>

#include "display/platform.h"

// Defined by the library (its default icon) and declared by none of its
// headers; it is read when the window is created.
extern "C" void* allegro_icon;

namespace {
#include "icons/lifetoy.xpm"
}  // namespace

void set_window_identity() {
  // Both take effect only when set before allegro_init() creates the window.
  xwin_set_window_name("lifetoy", "Lifetoy");
  // The library only reads the icon data.
  allegro_icon = const_cast<char**>(lifetoy_xpm);
}

void push_to_display() {
  // The library leaves a drawn picture in its output buffer until its input
  // thread next wakes, up to 10 ms later.
  if (_xwin.display != nullptr) {
    XLOCK();
    XFlush(_xwin.display);
    XUNLOCK();
  }
}
