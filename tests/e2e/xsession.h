// Test plumbing for driving the real program: a private Xvfb server, the
// program as a child process, input injected with XTest and the window read
// back with XGetImage.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A private X server on a free display, gone with the object.
class XServer {
 public:
  // With `fbdir`, the server also keeps its framebuffer as a file there.
  XServer(int width, int height, const std::string& fbdir = "");
  // A server another process started and keeps: used, never stopped.
  static std::unique_ptr<XServer> attach(std::string name, int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Whether the server this object started still runs (an attached one is
  // not watched: true).
  bool running();

 private:
  XServer() = default;
  int pid_ = -1;
  bool ended_ = false;
  std::string name_;
  int width_ = 0, height_ = 0;
};

struct ExitResult {
  bool exited = false;  // false: still running at the time-out
  int status = -1;      // exit status when it exited normally
  int signal = 0;       // the signal that ended it, if any
  long max_rss_kb = 0;  // peak resident memory
};

// A child process with its own environment; killed if still running when the
// object goes.
class Process {
 public:
  // `env` entries replace the inherited ones; an empty value removes one.
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::string& stdout_path = "/dev/null");
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  ExitResult wait(std::chrono::milliseconds timeout);
  bool running();
  // Waits up to `grace` for the process and all it started to end, once
  // asked to, then kills whatever is left.
  void await_end(std::chrono::milliseconds grace);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::optional<ExitResult> result_;
};

// A picture read off the screen as 0xRRGGBB values, row by row: the
// program's 800 x 600 window, an area of the screen or the whole screen.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const Frame&) const = default;
};

// Whether a picture read through `at(x, y)` (0xRRGGBB) shows a whole board
// drawn in the 800 x 600 window: one grid colour at the board's corners and
// inside it, black just outside it and in the bottom-left corner of the
// window (while the mode is set, the library briefly fills the window with
// one colour).
template <class PixelAt>
bool shows_whole_board(const PixelAt& at) {
  const std::uint32_t grid = at(200, 100);
  return grid != 0 && at(600, 500) == grid && at(600, 100) == grid && at(200, 500) == grid &&
         at(440, 340) == grid && at(199, 99) == 0 && at(601, 501) == 0 && at(10, 590) == 0;
}

// A client connection that drives the pointer and keyboard and reads pixels.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // Waits for a viewable window of the given size; returns false on time-out.
  bool find_window(int width, int height, std::chrono::milliseconds timeout);
  // Waits for a whole board to show in an 800 x 600 area anywhere inside a
  // viewable window of the given size (Wine draws its windows, frames and
  // all, inside its virtual desktop's), and makes that area the window the
  // other calls work on; returns false on time-out. The area may be shown
  // scaled, as a compositor shows an X11 window on a scaled screen: the
  // scale is read off the board's outline, and from then on the calls below
  // still speak of the window's own 800 x 600 pixels.
  bool find_board_area(int width, int height, std::chrono::milliseconds timeout);
  bool window_gone();

  // Pointer coordinates are relative to the program's window; on a scaled
  // area, the pointer goes to the first of the screen pixels that show the
  // window's pixel.
  void move(int x, int y);
  void button(int number, bool down);
  void click(int number);  // press and release back to back
  void key(unsigned long keysym, bool down);
  void tap(unsigned long keysym);  // press and release back to back

  // For the benchmark, which measures a program the model does not know:
  // moves out and in until the pointer, resting at (x, y), changes nothing
  // but a box of about `box` pixels below and right of it, each picture
  // taken once quiet (wait_stable); returns false if that never happens.
  // The library centres its pointer at start-up and draws none outside.
  // No test decides anything this way: they await the pictures they expect.
  bool settle_pointer(int x, int y, int box);

  // How the window presents itself to the desktop: its WM_CLASS and the
  // icon it offers in WM_HINTS (0xRRGGBB, row by row; empty when none).
  struct Identity {
    std::string instance, class_name;
    int icon_width = 0, icon_height = 0;
    std::vector<std::uint32_t> icon;
  };
  Identity identity();

  // Raises the window and gives it the keyboard, as a window manager does
  // when the user clicks it.
  void focus();

  // Gives the keyboard back to whatever window the pointer is in, as a new
  // server does, undoing a focus() whose window has gone.
  void focus_pointer_root();

  // Asks the window to close, as a window manager's close button does.
  void request_close();

  Frame grab();
  Frame grab_screen();  // the whole screen, for a look when something fails
  // A quiet time, for the benchmark only: polls until the picture has not
  // changed for `quiet`.
  Frame wait_stable(std::chrono::milliseconds quiet = 80ms, std::chrono::milliseconds timeout = 5s);

 private:
  // Screen pixels that `pixels` window pixels span; the screen pixel, from
  // the area's corner, at the middle of window pixel `pixel`.
  int screen_span(int pixels) const;
  int screen_offset(int pixel) const;
  // The screen pixel, from the area's corner, where the pointer goes to
  // point at window pixel `pixel`.
  int pointer_offset(int pixel) const;

  Display* dpy_ = nullptr;
  Window window_ = 0;
  int wx_ = 0, wy_ = 0, ww_ = 0, wh_ = 0;
  double scale_ = 1;
};

// Waits until the keyboard's focus on X display `display` lies in a viewable
// window of the given size or in one of its children: the window a desktop
// gives the keyboard to as it opens it. The display is reached as user
// `uid`, where only its own user may connect, and with the cookie file
// `xauthority` where one is named. Returns false on time-out.
bool await_focus(const std::string& display, const std::string& xauthority, uid_t uid, int width,
                 int height, std::chrono::milliseconds timeout);

// Removes `path`, a folder and all in it, once this process has ended,
// however it ends, even killed: a child process of its own waits for that.
void remove_after_exit(const std::filesystem::path& path);

// A scratch directory under the system's temporary folder, named
// `prefix`-XXXXXX, gone with the object. Should the test's process be
// killed first (a test's time-out is a kill), it still goes, as soon as
// the process has ended.
struct TempDir {
  explicit TempDir(const std::string& prefix = "lifetoy-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
};

// The whole content of a file; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// Writes `frame` as a PNG file.
bool write_png(const Frame& frame, const std::string& path);

}  // namespace e2e
