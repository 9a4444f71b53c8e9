#include "xsession.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

[[noreturn]] void die(const std::string& what) { throw std::runtime_error(what); }

std::vector<std::string> merged_environment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      all.erase(k);
    } else {
      all[k] = v;
    }
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- XServer

XServer::XServer(int width, int height, const std::string& fbdir) : width_(width), height_(height) {
  int fds[2];
  if (pipe(fds) != 0) die("pipe");
  pid_ = fork();
  if (pid_ < 0) die("fork");
  if (pid_ == 0) {
    // The server goes with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                     screen, "-nolisten",  "tcp", "-noreset"};
    if (!fbdir.empty()) args.insert(args.end(), {"-fbdir", fbdir});
    auto c_args = c_strings(args);
    execvp("Xvfb", c_args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + 10s;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    if (poll(&p, 1, 100) > 0) {
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) die("Xvfb did not start (is it installed?)");
  name_ = ':';
  name_ += number.substr(0, number.find('\n'));
}

std::unique_ptr<XServer> XServer::attach(std::string name, int width, int height) {
  std::unique_ptr<XServer> s(new XServer);
  s->name_ = std::move(name);
  s->width_ = width;
  s->height_ = height;
  return s;
}

bool XServer::running() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
    pid_ = -1;  // reaped: nothing left to stop
    ended_ = true;
  }
  return !ended_;
}

XServer::~XServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// ---------------------------------------------------------------- Process

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, const std::string& stdout_path) {
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = merged_environment(env);
  auto c_args = c_strings(args);
  auto c_envs = c_strings(envs);
  pid_ = fork();
  if (pid_ < 0) die("fork");
  if (pid_ == 0) {
    const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    // A new process group, so that whatever it starts goes with it; and a
    // program left running (its loop keeps a core busy) goes with the test.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execve(c_args[0], c_args.data(), c_envs.data());
    _exit(127);
  }
}

Process::~Process() {
  if (!result_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

ExitResult Process::wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!result_) {
    int status = 0;
    rusage usage{};
    const pid_t r = wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) {
      ExitResult e;
      e.exited = true;
      e.max_rss_kb = usage.ru_maxrss;
      if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
      result_ = e;
      break;
    }
    if (Clock::now() >= deadline) return {};
    std::this_thread::sleep_for(5ms);
  }
  return *result_;
}

bool Process::running() { return !wait(0ms).exited; }

void Process::await_end(std::chrono::milliseconds grace) {
  // The whole group, not the first process alone: a compositor run by a
  // wrapper (its session bus's) cleans up after the wrapper has gone. The
  // first process is reaped as it ends, since it counts in its group until
  // then.
  const auto deadline = Clock::now() + grace;
  while (Clock::now() < deadline) {
    wait(0ms);
    if (kill(-pid_, 0) != 0) return;
    std::this_thread::sleep_for(10ms);
  }
  kill(-pid_, SIGKILL);
}

// ---------------------------------------------------------------- XClient

namespace {

Frame grab_area(Display* dpy, int x, int y, int w, int h) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) die("XGetImage failed");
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
  dpy_ = XOpenDisplay(display.c_str());
  if (!dpy_) die("cannot open display " + display);
  int ev, err, major, minor;
  if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor)) die("no XTest extension");
}

XClient::~XClient() {
  if (dpy_) XCloseDisplay(dpy_);
}

bool XClient::find_window(int width, int height, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const Window root = DefaultRootWindow(dpy_);
  // A window found by an earlier call counts only if it still matches.
  window_ = 0;
  do {
    Window r, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy_, root, &r, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable &&
            a.width == width && a.height == height) {
          Window child;
          window_ = children[i];
          XTranslateCoordinates(dpy_, window_, root, 0, 0, &wx_, &wy_, &child);
          ww_ = width;
          wh_ = height;
        }
      }
      if (children) XFree(children);
    }
    if (window_) return true;
    std::this_thread::sleep_for(10ms);
  } while (Clock::now() < deadline);
  return false;
}

namespace {

// The length of the run of `f`'s pixels equal to f.at(x, y), from there
// along (dx, dy).
int run_length(const Frame& f, int x, int y, int dx, int dy) {
  const std::uint32_t c = f.at(x, y);
  int n = 0;
  while (x < f.width && y < f.height && f.at(x, y) == c) {
    ++n;
    x += dx;
    y += dy;
  }
  return n;
}

}  // namespace

bool XClient::find_board_area(int width, int height, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  if (!find_window(width, height, timeout)) return false;
  const int outer_x = wx_, outer_y = wy_;
  // The board's outline is a square of one colour, 401 window pixels a side,
  // whose top-left corner is window pixel (200, 100): a corner of that shape
  // gives the scale and the window's place, which the whole board confirms.
  constexpr int kBoardSide = 401, kBoardLeft = 200, kBoardTop = 100;
  do {
    const Frame outer = grab_area(dpy_, outer_x, outer_y, width, height);
    for (int y = 1; y < height; ++y) {
      for (int x = 1; x < width; ++x) {
        const std::uint32_t c = outer.at(x, y);
        if (c == 0 || outer.at(x - 1, y) == c || outer.at(x, y - 1) == c) continue;
        const int across = run_length(outer, x, y, 1, 0);
        if (across < kBoardSide || std::abs(run_length(outer, x, y, 0, 1) - across) > 2) continue;
        // Screens scale by quarters (125 %, 150 %, 200 %).
        const double scale = std::round(4.0 * across / kBoardSide) / 4;
        wx_ = outer_x + x - static_cast<int>(std::lround(kBoardLeft * scale));
        wy_ = outer_y + y - static_cast<int>(std::lround(kBoardTop * scale));
        ww_ = 800;
        wh_ = 600;
        scale_ = scale;
        if (wx_ >= outer_x && wy_ >= outer_y && wx_ + screen_span(ww_) <= outer_x + width &&
            wy_ + screen_span(wh_) <= outer_y + height) {
          const Frame f = grab();
          if (shows_whole_board([&](int px, int py) { return f.at(px, py); })) return true;
        }
      }
    }
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < deadline);
  scale_ = 1;
  return false;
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
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), wx_ + pointer_offset(x), wy_ + pointer_offset(y),
                       CurrentTime);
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
    move(ww_ + 100, wh_ + 100);
    const Frame outside = wait_stable();
    move(x, y);
    const Frame inside = wait_stable();
    bool clean = true;
    for (int py = 0; py < wh_ && clean; ++py) {
      for (int px = 0; px < ww_ && clean; ++px) {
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

// await_focus() in the calling process, as its user.
bool focus_in_window(const std::string& display, const std::string& xauthority, int width,
                     int height, std::chrono::milliseconds timeout) {
  // Xlib reads the cookie's file from the environment as it connects.
  if (!xauthority.empty()) setenv("XAUTHORITY", xauthority.c_str(), 1);
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return false;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window root = DefaultRootWindow(dpy);
  const auto deadline = Clock::now() + timeout;
  bool focused = false;
  do {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(dpy, &w, &revert);
    // None and PointerRoot name no window; from the focus up to the root.
    while (!focused && w != None && w != PointerRoot && w != root) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy, w, &a)) break;
      focused = a.map_state == IsViewable && a.width == width && a.height == height;
      Window r, parent, *children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(dpy, w, &r, &parent, &children, &n)) break;
      if (children) XFree(children);
      w = parent;
    }
    if (!focused) std::this_thread::sleep_for(5ms);
  } while (!focused && Clock::now() < deadline);
  XCloseDisplay(dpy);
  return focused;
}

}  // namespace

bool await_focus(const std::string& display, const std::string& xauthority, uid_t uid, int width,
                 int height, std::chrono::milliseconds timeout) {
  // In a child, which may take another user, change its environment and
  // quiet Xlib's errors freely; the tests' process keeps its own.
  const pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    if (uid != getuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
      _exit(2);
    }
    _exit(focus_in_window(display, xauthority, width, height, timeout) ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int XClient::screen_span(int pixels) const { return static_cast<int>(std::ceil(pixels * scale_)); }

int XClient::pointer_offset(int pixel) const {
  // The first screen pixel that shows the window pixel: the window reads it
  // as that pixel whether Xwayland rounds a fractional place or truncates
  // it, at 200 % and at 150 % (the middle one, at 200 %, rounds to the
  // next window pixel, outside the window at its last one).
  return static_cast<int>(std::ceil(pixel * scale_));
}

int XClient::screen_offset(int pixel) const {
  return static_cast<int>(std::floor((pixel + 0.5) * scale_));
}

Frame XClient::grab() {
  if (scale_ == 1) return grab_area(dpy_, wx_, wy_, ww_, wh_);
  // Each window pixel as the screen pixel at its middle shows it.
  const Frame shown = grab_area(dpy_, wx_, wy_, screen_span(ww_), screen_span(wh_));
  Frame f{ww_, wh_, std::vector<std::uint32_t>(static_cast<size_t>(ww_ * wh_))};
  for (int y = 0; y < wh_; ++y) {
    for (int x = 0; x < ww_; ++x) {
      f.pixels[static_cast<size_t>(y * ww_ + x)] = shown.at(screen_offset(x), screen_offset(y));
    }
  }
  return f;
}

Frame XClient::grab_screen() {
  const int s = DefaultScreen(dpy_);
  return grab_area(dpy_, 0, 0, DisplayWidth(dpy_, s), DisplayHeight(dpy_, s));
}

Frame XClient::wait_stable(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Frame last = grab();
  auto since = Clock::now();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    Frame now = grab();
    if (now == last) {
      if (Clock::now() - since >= quiet) return last;
    } else {
      last = std::move(now);
      since = Clock::now();
    }
  }
  die("the picture never settled");
}

// ---------------------------------------------------------------- files

// The end of this process, by whatever means, closes the only writing end
// of a pipe that the child reads. The child leaves the process group, so
// that a Ctrl-C or a group's kill that ends the tests does not end it first.
void remove_after_exit(const std::filesystem::path& path) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) die("pipe");
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    dup2(fds[0], STDIN_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    // Nothing of the tests' (X connections, servers' pipes) is kept open.
    close_range(3, ~0U, 0);
    char c;
    ssize_t n;
    do {
      n = read(STDIN_FILENO, &c, 1);
    } while (n > 0 || (n < 0 && errno == EINTR));
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    _exit(0);
  }
  close(fds[0]);
  // The writing end stays open in this process alone: CLOEXEC keeps it out
  // of every program the tests start.
}

TempDir::TempDir(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) die("mkdtemp failed");
  path = tmpl;
  remove_after_exit(path);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------- PNG

namespace {

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

void write32(std::ofstream& f, std::uint32_t v) {
  std::vector<unsigned char> bytes;
  put32(bytes, v);
  f.write(reinterpret_cast<const char*>(bytes.data()), 4);
}

// Length, type, body, then the CRC of type and body.
void chunk(std::ofstream& f, const char* type, const std::vector<unsigned char>& body) {
  write32(f, static_cast<std::uint32_t>(body.size()));
  f.write(type, 4);
  f.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // zlib reads a null buffer, which an empty body may have, as "start anew".
  if (!body.empty()) crc = crc32(crc, body.data(), static_cast<uInt>(body.size()));
  write32(f, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool write_png(const Frame& frame, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  f.write("\x89PNG\r\n\x1a\n", 8);
  std::vector<unsigned char> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(frame.width));
  put32(ihdr, static_cast<std::uint32_t>(frame.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk(f, "IHDR", ihdr);

  std::vector<unsigned char> raw;
  for (int y = 0; y < frame.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < frame.width; ++x) {
      const std::uint32_t p = frame.at(x, y);
      raw.insert(raw.end(), {static_cast<unsigned char>(p >> 16),
                             static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)});
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> z(size);
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  z.resize(size);
  chunk(f, "IDAT", z);
  chunk(f, "IEND", {});
  return static_cast<bool>(f);
}

}  // namespace e2e
