// An X client that works on one window of the tests' X server as a user
// would: finds it, drives the pointer and keyboard there with XTest, and
// reads its pixels back with XGetImage. It knows X, not the program: what
// the window must show, and how to tell the program's window in a picture,
// the model says (model.h).
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame.h"
#include "wait.h"

namespace e2e {

// A client connection that drives the pointer and keyboard and reads pixels.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // Waits for a viewable window of the given size; returns false on time-out.
  bool find_window(int width, int height, std::chrono::milliseconds timeout);

  // Where a window's picture lies inside `outer`, the picture of a bigger
  // window, and at what scale; nothing if it does not show there (yet). The
  // area must lie inside `outer`.
  using Locate = std::function<std::optional<Area>(const Frame& outer)>;
  // Waits for a viewable window of the given size whose picture holds a
  // window's picture that `locate` finds (Wine draws its windows, frames
  // and all, inside its virtual desktop's), and makes that area the window
  // the other calls work on; returns false on time-out. The area may be
  // shown scaled, as a compositor shows an X11 window on a scaled screen:
  // from then on the calls below still speak of the window's own pixels.
  bool find_area(int width, int height, std::chrono::milliseconds timeout, const Locate& locate);
  bool window_gone();

  // Pointer coordinates are relative to the program's window; on a scaled
  // area, the pointer goes to the first of the screen pixels that show the
  // window's pixel, or with move_last() to the last of them.
  void move(int x, int y);
  void move_last(int x, int y);
  // To screen pixel (x, y), wherever the window is: for what lies beside
  // it (a page's own buttons).
  void move_on_screen(int x, int y);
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
  // Takes the window found as showing a picture of its size divided by
  // `factor` (a whole number of eighths), each pixel enlarged to a block.
  void enlarged_by(double factor) {
    area_.width = static_cast<int>(std::lround(area_.width / factor));
    area_.height = static_cast<int>(std::lround(area_.height / factor));
    area_.scale = factor;
  }
  // Where the window lies on the screen, and at what scale.
  const Area& area() const { return area_; }
  // From now on the window's picture is read as the program enlarges it:
  // each window pixel is the block of screen pixels whose position over
  // the scale rounds down to it, and a block not all of one colour reads as
  // kMixedBlock, which no picture holds.
  void require_whole_blocks() {
    area_.blocks = true;
    whole_blocks_ = true;
  }
  static constexpr std::uint32_t kMixedBlock = 0xff000000;
  Frame grab_screen();
  Frame grab_shown();  // the screen's pixels that show the window  // the whole screen, for a look
                       // when something fails
  // A quiet time, for the benchmark only: polls until the picture has not
  // changed for `quiet`.
  Frame wait_stable(std::chrono::milliseconds quiet = 80ms, std::chrono::milliseconds timeout = 5s);

 private:
  // The screen pixel, from the area's corner, where the pointer goes to
  // point at window pixel `pixel`.
  int pointer_offset(int pixel) const;

  Display* dpy_ = nullptr;
  Window window_ = 0;
  // The window the calls work on, as an area of the screen.
  Area area_;
  bool whole_blocks_ = false;
};

// Waits until the keyboard's focus on X display `display` lies in a viewable
// window of the given size or in one of its children: the window a desktop
// gives the keyboard to as it opens it. The display is reached as user
// `uid`, where only its own user may connect, and with the cookie file
// `xauthority` where one is named. Returns false on time-out.
bool await_focus(const std::string& display, const std::string& xauthority, uid_t uid, int width,
                 int height, std::chrono::milliseconds timeout);

// Replaces the resource database of X display `display` (reached as
// await_focus() reaches it) with `resources`, as a desktop's settings daemon
// does; X programs read it as they connect. Returns false when the display
// could not be reached.
bool set_resources(const std::string& display, const std::string& xauthority, uid_t uid,
                   const std::string& resources);

}  // namespace e2e
