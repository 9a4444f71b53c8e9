// X11: the window's WM_CLASS and icon, the library's connection flushed
// after every picture, and the scale the desktop states (Xft.dpi) against
// the room it has.
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <allegro.h>
#include <time.h>
#include <xalleg.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "display/display.h"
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

namespace {

constexpr double BASE_DPI = 96.0;   // what a desktop at 100 % states
constexpr double MOST_SCALE = 8.0;  // beyond any screen's; keeps the sizes in range
// How long the window manager has to say how large its frame will be.
// The program needs nothing of the C++ library's own binary (containers,
// clocks, threads): linking it would cost every run about 1 MB of memory.
constexpr long FRAME_EXTENTS_WAIT_MS = 200;
constexpr long FRAME_EXTENTS_LOOK_MS = 5;

long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The desktop's scale as GNOME's and KDE's settings daemons state it to X
// programs that scale themselves: Xft.dpi in the server's resource
// database. Where the compositor scales windows itself, they leave it at 96.
double stated_scale(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 1.0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 1.0;
  char* type = nullptr;
  XrmValue value{};
  double dpi = BASE_DPI;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    dpi = std::strtod(value.addr, nullptr);
  }
  XrmDestroyDatabase(database);
  // Text that is no number, or an absurd one, states nothing.
  const double scale = dpi / BASE_DPI;
  return scale >= 1.0 ? std::min(scale, MOST_SCALE) : 1.0;
}

// Up to `count` CARDINALs of a window's property, into `values`; returns
// how many there were (fewer, or none, if it has fewer or none).
long cardinals(Display* display, Window window, const char* name, long* values, long count) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long found = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && data != nullptr) {
    // Xlib hands 32-bit items over as longs.
    const long* longs = reinterpret_cast<const long*>(data);
    for (; found < count && static_cast<unsigned long>(found) < items; ++found) {
      values[found] = longs[found];
    }
  }
  if (data != nullptr) XFree(data);
  return found;
}

bool manager_supports(Display* display, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom wanted = XInternAtom(display, name, False);
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                         &type, &format, &items, &after, &data) == Success &&
      type == XA_ATOM && data != nullptr) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    found = std::find(atoms, atoms + items, wanted) != atoms + items;
  }
  if (data != nullptr) XFree(data);
  return found;
}

// The part of the screen windows may take (the screen less panels), for the
// current workspace, as the window manager states it; else the whole screen.
XRectangle work_area(Display* display) {
  const Window root = DefaultRootWindow(display);
  XRectangle area{0, 0, static_cast<unsigned short>(DisplayWidth(display, DefaultScreen(display))),
                  static_cast<unsigned short>(DisplayHeight(display, DefaultScreen(display)))};
  long desktop = 0;
  if (cardinals(display, root, "_NET_CURRENT_DESKTOP", &desktop, 1) != 1) desktop = 0;
  // Four values a workspace; beyond any desktop's count, it states nothing.
  constexpr long MOST_WORKSPACES = 64;
  long areas[4 * MOST_WORKSPACES] = {};
  if (desktop >= 0 && desktop < MOST_WORKSPACES &&
      cardinals(display, root, "_NET_WORKAREA", areas, 4 * (desktop + 1)) == 4 * (desktop + 1)) {
    const long* a = &areas[4 * desktop];
    area = {static_cast<short>(a[0]), static_cast<short>(a[1]), static_cast<unsigned short>(a[2]),
            static_cast<unsigned short>(a[3])};
  }
  return area;
}

// The frame the window manager will put round the program's window, as left,
// right, top and bottom widths: asked for before the window is shown, and
// none where the manager does not say.
// Takes the library's X lock itself, never while it waits.
std::array<long, 4> frame_extents(Display* display, Window window) {
  XLOCK();
  const bool supported = manager_supports(display, "_NET_REQUEST_FRAME_EXTENTS");
  XUNLOCK();
  if (window == None || !supported) return {};
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XLOCK();
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(display);
  XUNLOCK();
  // The answer is a property on the window; the library's own thread reads
  // the window's events, so this looks at the property until it comes.
  const long deadline = monotonic_ms() + FRAME_EXTENTS_WAIT_MS;
  for (;;) {
    XLOCK();
    std::array<long, 4> extents{};
    const long found = cardinals(display, window, "_NET_FRAME_EXTENTS", extents.data(), 4);
    XUNLOCK();
    if (found == 4) return extents;
    if (monotonic_ms() >= deadline) return {};
    const timespec look{0, FRAME_EXTENTS_LOOK_MS * 1000000};
    nanosleep(&look, nullptr);
  }
}

}  // namespace

int desktop_scale(int width, int height) {
  Display* const display = _xwin.display;
  if (display == nullptr) return SCALE_EIGHTHS;
  XLOCK();
  // Rounded down to an eighth: at 1.3 the window is 1.25 times larger.
  int eighths = static_cast<int>(stated_scale(display) * SCALE_EIGHTHS);
  const XRectangle area = work_area(display);
  XUNLOCK();
  if (eighths <= SCALE_EIGHTHS) return SCALE_EIGHTHS;
  const std::array<long, 4> frame = frame_extents(display, _xwin.wm_window);
  while (eighths > SCALE_EIGHTHS &&
         (presented_size(width, eighths) + frame[0] + frame[1] > area.width ||
          presented_size(height, eighths) + frame[2] + frame[3] > area.height)) {
    --eighths;
  }
  return eighths;
}
