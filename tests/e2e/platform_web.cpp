// The web build: its page (LIFETOY_PROGRAM, the one file that
// scripts/package-web.sh writes), opened from disk in the suite's browser
// (LIFETOY_WEB_BROWSER: chromium, the default, firefox or webkit, below)
// on the tests' X server, in a kiosk window the size of the screen, at the
// suite's device pixel ratio (LIFETOY_SCREEN_SCALE, 1 by default: the
// screen is that many times the suite's size in CSS pixels), where the page
// shows its picture at the factor it picks for its room. The browser takes
// the tests' input from the X server as it takes a user's, and the picture
// read is the one it shows. A node script (web/driver.js, with the packages
// of web/package-lock.json, which the build installs) starts the browser,
// waits for the page to say the program has ended, prints the page's
// message, closes the browser and ends with the program's exit status: the
// process the tests wait on is that script's. The script also listens on a
// socket of the start's own for what the touch tests ask of the browser
// (web.h).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "files.h"
#include "platform.h"
#include "wait.h"
#include "web.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A browser the page is shown in: all that the tests know of one.
struct Browser {
  const char* name;          // LIFETOY_WEB_BROWSER's, and driver.js's, name for it
  const char* executable;    // what shows the page
  const char* package;       // Debian's package of it
  const char* window_class;  // its windows' WM_CLASS class
  const char* window_role;   // the WM_WINDOW_ROLE of the window of its tabs (null: none is set)
};

// Chromium and Firefox open other top-level windows (never shown, or menus
// and bubbles) beside the one of its tabs; WebKitGTK's MiniBrowser opens
// that one alone, and names no role.
constexpr Browser kBrowsers[] = {
    {"chromium", "/usr/bin/chromium", "chromium", "Chromium", "browser"},
    {"firefox", "/usr/bin/firefox-esr", "firefox-esr", "firefox-esr", "browser"},
    {"webkit", "/usr/bin/WebKitWebDriver", "webkit2gtk-driver", "MiniBrowser", nullptr},
};

const Browser& suite_browser() {
  const std::string name = setting("LIFETOY_WEB_BROWSER", "chromium");
  for (const Browser& b : kBrowsers) {
    if (name == b.name) return b;
  }
  throw std::runtime_error("LIFETOY_WEB_BROWSER=" + name + " is no browser of the tests'");
}

// The control socket of the driver started last.
std::string latest_control;

// Whether window `w` is the window of `browser`'s tabs.
bool browser_window(const Browser& browser, Display* dpy, Window w) {
  XClassHint hint{};
  if (!XGetClassHint(dpy, w, &hint)) return false;
  const bool ours = hint.res_class && std::string(hint.res_class) == browser.window_class;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  if (!ours) return false;
  if (!browser.window_role) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "WM_WINDOW_ROLE", False), 0, 64, False, XA_STRING,
                         &type, &format, &count, &left, &data) != Success ||
      !data) {
    return false;
  }
  const bool tabs =
      format == 8 && std::string(reinterpret_cast<char*>(data), count) == browser.window_role;
  XFree(data);
  return tabs;
}

// No window manager runs on the tests' X server, and a browser in kiosk
// mode leaves it to one to give its window the whole screen: Chromium 156
// opened its window at 1023 x 767 on a 1024 x 768 screen, Firefox ESR 153
// at 921 x 691, with no full-screen state set on it. Gives the browser's
// viewable window the whole screen, as a window manager does; returns
// whether one now fills it.
bool give_whole_screen(const Browser& browser, Display* dpy) {
  // A window may go at any moment: an error about it says no more than
  // the failed call's result does.
  auto* old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const int screen = DefaultScreen(dpy);
  const int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
  bool fills = false;
  Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(dpy, root, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable ||
          !browser_window(browser, dpy, children[i])) {
        continue;
      }
      if (a.x != 0 || a.y != 0 || a.width != width || a.height != height) {
        XMoveResizeWindow(dpy, children[i], 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
      }
      fills = true;
    }
    if (children) XFree(children);
  }
  XSync(dpy, False);
  XSetErrorHandler(old);
  return fills;
}

class Web : public Platform {
 public:
  explicit Web(const XServer& server)
      : display_(server.name()), width_(server.width()), height_(server.height()) {}

  // Each start has a folder of its own, with a new profile: nothing one
  // start leaves (a session to restore, a cache) reaches the next. The
  // browser's home and temporary files go there too, and the session bus
  // it is given leads nowhere, so that it reaches none of the user's
  // services. All goes with the test's process, however it ends.
  std::unique_ptr<Process> start(const Environment& env,
                                 const std::string& stdout_path) const override {
    if (!scratch_) scratch_ = std::make_unique<TempDir>("lifetoy-web");
    const fs::path folder = scratch_->path / ("start-" + std::to_string(++starts_));
    const fs::path home = folder / "home", temp = folder / "tmp", profile = folder / "profile";
    for (const fs::path& p : {home, temp, profile}) fs::create_directories(p);
    latest_control = (folder / "control").string();
    Environment all{{"DISPLAY", display_},
                    {"WAYLAND_DISPLAY", ""},
                    {"HOME", home.string()},
                    {"TMPDIR", temp.string()},
                    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-bus").string()},
                    {"NODE_PATH", LIFETOY_WEB_NODE_MODULES},
                    {"LIFETOY_WEB_CONTROL", latest_control}};
    for (const auto& [k, v] : env) all[k] = v;
    auto driver = std::make_unique<Process>(
        std::vector<std::string>{LIFETOY_NODE, LIFETOY_WEB_DRIVER, browser_.name, page_,
                                 profile.string(), std::to_string(width_), std::to_string(height_),
                                 ratio_},
        all, stdout_path);
    // The browser's window opens at a size of its own. Should it never
    // open, the tests find no board and say so.
    Display* dpy = XOpenDisplay(display_.c_str());
    if (!dpy) throw std::runtime_error("cannot open display " + display_);
    wait_until([&] { return give_whole_screen(browser_, dpy) || !driver->running(); },
               start_timeout(), 10ms);
    XCloseDisplay(dpy);
    return driver;
  }
  // The page's canvas lies inside the browser's window, below the page's
  // heading.
  bool framed() const override { return true; }
  // A page learns where the pointer is only when it moves: one resting
  // where the page opens is not shown until then.
  bool tells_resting_pointer() const override { return false; }
  // A browser with a new profile, on a loaded machine.
  std::chrono::milliseconds start_timeout() const override { return std::chrono::seconds(30); }

 private:
  std::string display_;
  int width_, height_;
  const Browser& browser_ = suite_browser();
  std::string page_ = setting("LIFETOY_PROGRAM");
  std::string ratio_ = setting("LIFETOY_SCREEN_SCALE", "1");
  mutable std::unique_ptr<TempDir> scratch_;
  mutable int starts_ = 0;
};

// What the suite needs beside the X server is there, so that its tests do
// not each fail on it.
void check_installed() {
  const fs::path page = setting("LIFETOY_PROGRAM");
  if (!fs::is_regular_file(page)) {
    throw std::runtime_error("no web page at " + page.string() +
                             " (LIFETOY_PROGRAM; bash scripts/package-web.sh writes it)");
  }
  for (const char* package : {"playwright-core", "ws"}) {
    if (!fs::is_directory(fs::path(LIFETOY_WEB_NODE_MODULES) / package)) {
      throw std::runtime_error(std::string(package) + " is not installed in " +
                               LIFETOY_WEB_NODE_MODULES + " (the build's web_driver target)");
    }
  }
  const Browser& browser = suite_browser();
  if (!fs::exists(browser.executable)) {
    throw std::runtime_error(std::string("Debian's ") + browser.package + " is not installed (" +
                             browser.executable + ")");
  }
}

// A connection to the control socket, closed with the object.
class Connection {
 public:
  Connection() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (latest_control.empty() || latest_control.size() >= sizeof address.sun_path) {
      throw std::runtime_error("no browser driver to command (" + latest_control + ")");
    }
    std::memcpy(address.sun_path, latest_control.c_str(), latest_control.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot reach the browser driver at " + latest_control + ": " +
                               std::strerror(errno));
    }
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

std::string web_command(const std::string& command, std::chrono::milliseconds deadline) {
  const Connection c;
  const std::string line = command + "\n";
  for (size_t sent = 0; sent < line.size();) {
    const ssize_t n = send(c.fd(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("the browser driver took no command: " + command);
    sent += static_cast<size_t>(n);
  }
  std::string reply;
  const auto end = Clock::now() + deadline;
  while (reply.empty() || reply.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd p{c.fd(), POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      throw std::runtime_error("no reply from the browser driver to \"" + command + "\" within " +
                               std::to_string(deadline.count()) + " ms");
    }
    char buffer[4096];
    const ssize_t n = recv(c.fd(), buffer, sizeof buffer, 0);
    if (n <= 0) throw std::runtime_error("the browser driver went before replying to " + command);
    reply.append(buffer, static_cast<size_t>(n));
  }
  reply.pop_back();
  if (reply == "ok") return "";
  if (reply.rfind("ok ", 0) == 0) return reply.substr(3);
  throw std::runtime_error("the browser driver, to \"" + command + "\": " + reply);
}

double screen_scale() { return std::stod(setting("LIFETOY_SCREEN_SCALE", "1")); }

std::unique_ptr<Platform> make_platform(const XServer& server) {
  check_installed();
  return std::make_unique<Web>(server);
}

std::unique_ptr<Platform> attach_platform(const XServer& server, const Environment&) {
  return std::make_unique<Web>(server);
}

}  // namespace e2e
