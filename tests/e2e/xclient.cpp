#include "xclient.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace e2e {

namespace {

Frame grab_area(Display* dpy, int x, int y, int w, int h) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) throw std::runtime_error("XGetImage failed");
  Frame f{w, h, std::vector<std::uint32_t>(static_cast<size_t>(w * h))};
  const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
  for (int py = 0; py < h; ++py) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(img->data + py * img->bytes_per_line);
    for (int px = 0; px < w; ++px) {
      const auto v = direct ? row[px] : static_cast<std::uint32_t>(XGetPixel(img, px, py));
      f.pixels[static_cast<size_t>(py * w + px)] = v & 0xFFFFFFu;
    }
  }
  XDestroyImage(img);
  return f;
}

}  // namespace

XClient::XClient(const std::string& display) {
  // A window the tests look at may go at any moment (a program ending, a
  // desktop closing), and an error about it then says no more than the
  // failed call's result does; any other error is a fault in the tests.
  XSetErrorHandler([](Display* dpy, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
    char text[256];
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, e->request_code);
    std::abort();
  });
  dpy_ = XOpenDisplay(display.c_str());
  if (!dpy_) throw std::runtime_error("cannot open display " + display);
  int ev, err, major, minor;
  if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor))
    throw std::runtime_error("no XTest extension");
}

XClient::~XClient() {
  if (dpy_) XCloseDisplay(dpy_);
}

bool XClient::find_window(int width, int height, std::chrono::milliseconds timeout) {
  const Window root = DefaultRootWindow(dpy_);
  // A window found by an earlier call counts only if it still matches.
  window_ = 0;
  const auto found = [&] {
    Window r, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy_, root, &r, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable &&
            a.width == width && a.height == height) {
          Window child;
          // False: the window has gone since the look above.
          if (!XTranslateCoordinates(dpy_, children[i], root, 0, 0, &area_.x, &area_.y, &child)) {
            continue;
          }
          window_ = children[i];
          area_.width = width;
          area_.height = height;
        }
      }
      if (children) XFree(children);
    }
    return window_ != 0;
  };
  return static_cast<bool>(wait_until(found, timeout));
}

bool XClient::find_area(int width, int height, std::chrono::milliseconds timeout,
                        const Locate& locate) {
  const auto begin = Clock::now();
  if (!find_window(width, height, timeout)) return false;
  const int outer_x = area_.x, outer_y = area_.y;
  std::optional<Area> found;
  const auto located = [&] {
    found = locate(grab_area(dpy_, outer_x, outer_y, width, height));
    return found.has_value();
  };
  // The time-out is for both waits: this one has what find_window() left.
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
  if (!wait_until(located, std::max(timeout - spent, 0ms), 50ms)) {
    area_.scale = 1;
    return false;
  }
  area_ = *found;
  area_.x += outer_x;
  area_.y += outer_y;
  return true;
}

bool XClient::window_gone() {
  XWindowAttributes a;
  // Errors for a vanished window are expected here; keep them quiet.
  auto* old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const bool gone = !XGetWindowAttributes(dpy_, window_, &a) || a.map_state != IsViewable;
  XSync(dpy_, False);
  XSetErrorHandler(old);
  return gone;
}

void XClient::move(int x, int y) {
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), area_.x + pointer_offset(x),
                       area_.y + pointer_offset(y), CurrentTime);
  XSync(dpy_, False);
}

void XClient::move_last(int x, int y) {
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), area_.x + pointer_offset(x + 1) - 1,
                       area_.y + pointer_offset(y + 1) - 1, CurrentTime);
  XSync(dpy_, False);
}

void XClient::move_on_screen(int x, int y) {
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
  XSync(dpy_, False);
}

void XClient::button(int number, bool down) {
  XTestFakeButtonEvent(dpy_, static_cast<unsigned>(number), down ? True : False, CurrentTime);
  XSync(dpy_, False);
}

void XClient::click(int number) {
  XTestFakeButtonEvent(dpy_, static_cast<unsigned>(number), True, CurrentTime);
  XTestFakeButtonEvent(dpy_, static_cast<unsigned>(number), False, CurrentTime);
  XSync(dpy_, False);
}

void XClient::key(unsigned long keysym, bool down) {
  XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, keysym), down ? True : False, CurrentTime);
  XSync(dpy_, False);
}

void XClient::tap(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(dpy_, keysym);
  XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
  XSync(dpy_, False);
}

bool XClient::settle_pointer(int x, int y, int box) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    move(area_.width + 100, area_.height + 100);
    const Frame outside = wait_stable();
    move(x, y);
    const Frame inside = wait_stable();
    bool clean = true;
    for (int py = 0; py < area_.height && clean; ++py) {
      for (int px = 0; px < area_.width && clean; ++px) {
        // The pointer's image starts a pixel above and left of its tip; one
        // more pixel is a margin, as in the tests' comparisons.
        const bool under_pointer = px >= x - 2 && px < x + box && py >= y - 2 && py < y + box;
        clean = under_pointer || inside.at(px, py) == outside.at(px, py);
      }
    }
    if (clean) return true;
  }
  return false;
}

XClient::Identity XClient::identity() {
  Identity id;
  XClassHint hint{};
  if (XGetClassHint(dpy_, window_, &hint)) {
    id.instance = hint.res_name ? hint.res_name : "";
    id.class_name = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  XWMHints* hints = XGetWMHints(dpy_, window_);
  if (hints && (hints->flags & IconPixmapHint)) {
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    if (XGetGeometry(dpy_, hints->icon_pixmap, &root, &x, &y, &w, &h, &border, &depth)) {
      XImage* img = XGetImage(dpy_, hints->icon_pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
      if (img) {
        id.icon_width = static_cast<int>(w);
        id.icon_height = static_cast<int>(h);
        for (int py = 0; py < id.icon_height; ++py)
          for (int px = 0; px < id.icon_width; ++px)
            id.icon.push_back(static_cast<std::uint32_t>(XGetPixel(img, px, py)) & 0xFFFFFFu);
        XDestroyImage(img);
      }
    }
  }
  if (hints) XFree(hints);
  return id;
}

void XClient::focus() {
  XRaiseWindow(dpy_, window_);
  XSetInputFocus(dpy_, window_, RevertToParent, CurrentTime);
  XSync(dpy_, False);
}

void XClient::focus_pointer_root() {
  XSetInputFocus(dpy_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(dpy_, False);
}

void XClient::request_close() {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_;
  e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, window_, False, NoEventMask, &e);
  XSync(dpy_, False);
}

namespace {

// Runs `work` on a connection to X display `display`, in a child, which may
// take another user, change its environment and quiet Xlib's errors
// freely; the tests' process keeps its own. Returns what `work` returned;
// false when the display could not be reached.
bool as_client(const std::string& display, const std::string& xauthority, uid_t uid,
               const std::function<bool(Display*)>& work) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (uid != getuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
      _exit(2);
    }
    // Xlib reads the cookie's file from the environment as it connects.
    if (!xauthority.empty()) setenv("XAUTHORITY", xauthority.c_str(), 1);
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) _exit(2);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool done = work(dpy);
    XCloseDisplay(dpy);
    _exit(done ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool await_focus(const std::string& display, const std::string& xauthority, uid_t uid, int width,
                 int height, std::chrono::milliseconds timeout) {
  return as_client(display, xauthority, uid, [&](Display* dpy) {
    const Window root = DefaultRootWindow(dpy);
    const auto in_window = [&] {
      Window w = 0;
      int revert = 0;
      XGetInputFocus(dpy, &w, &revert);
      // None and PointerRoot name no window; from the focus up to the root.
      while (w != None && w != PointerRoot && w != root) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, w, &a)) return false;
        if (a.map_state == IsViewable && a.width == width && a.height == height) return true;
        Window r, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &r, &parent, &children, &n)) return false;
        if (children) XFree(children);
        w = parent;
      }
      return false;
    };
    return static_cast<bool>(wait_until(in_window, timeout, 5ms));
  });
}

bool set_resources(const std::string& display, const std::string& xauthority, uid_t uid,
                   const std::string& resources) {
  return as_client(display, xauthority, uid, [&](Display* dpy) {
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(dpy, False);
    return true;
  });
}

int XClient::pointer_offset(int pixel) const {
  // The first screen pixel that shows the window pixel: the window reads it
  // as that pixel whether Xwayland rounds a fractional place or truncates
  // it, at 200 % and at 150 % (the middle one, at 200 %, rounds to the
  // next window pixel, outside the window at its last one).
  return static_cast<int>(std::ceil(pixel * area_.scale));
}

Frame XClient::grab() {
  const int w = area_.width, h = area_.height;
  if (area_.scale == 1) return grab_area(dpy_, area_.x, area_.y, w, h);
  // Each window pixel as the screen pixel at its middle, or the first of its
  // block, shows it.
  const Frame shown = grab_area(dpy_, area_.x, area_.y, area_.span(w), area_.span(h));
  Area in_shown = area_;
  in_shown.x = in_shown.y = 0;
  Frame f{w, h, std::vector<std::uint32_t>(static_cast<size_t>(w * h))};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f.pixels[static_cast<size_t>(y * w + x)] = in_shown.at(shown, x, y);
  }
  if (!whole_blocks_) return f;
  for (int y = 0; y < h; ++y) {
    const int top = area_.first(y), bottom = area_.first(y + 1);
    for (int x = 0; x < w; ++x) {
      const int left = area_.first(x), right = area_.first(x + 1);
      std::uint32_t& pixel = f.pixels[static_cast<size_t>(y * w + x)];
      for (int by = top; by < bottom; ++by) {
        for (int bx = left; bx < right; ++bx) {
          if (shown.at(bx, by) != pixel) pixel = kMixedBlock;
        }
      }
    }
  }
  return f;
}

Frame XClient::grab_shown() {
  return grab_area(dpy_, area_.x, area_.y, area_.span(area_.width), area_.span(area_.height));
}

Frame XClient::grab_screen() {
  const int s = DefaultScreen(dpy_);
  return grab_area(dpy_, 0, 0, DisplayWidth(dpy_, s), DisplayHeight(dpy_, s));
}

Frame XClient::wait_stable(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  Frame last = grab();
  auto since = Clock::now();
  // Each look that finds a new picture starts the quiet time anew.
  const auto settled = [&] {
    Frame now = grab();
    if (now != last) {
      last = std::move(now);
      since = Clock::now();
    }
    return Clock::now() - since >= quiet;
  };
  if (!wait_until(settled, timeout)) throw std::runtime_error("the picture never settled");
  return last;
}

}  // namespace e2e
