// Where and how the program under test runs: one description per kind of
// platform, chosen once, by the platform_*.cpp file a test program is linked
// with; what varies within a kind (the compositor, the screen's scale,
// Wine's prefix, the program's file) comes from the test's environment
// (setting()). Every platform shows the program on the tests' private X
// server (the screen a user looks at), takes input there and is read back
// there; what differs is how the program is started and how its window sits
// on that screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "process.h"
#include "xserver.h"

namespace e2e {

using Environment = std::map<std::string, std::string>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Starts the program. `env` holds entries for the program itself, on top
  // of what the platform gives it (an empty value removes one); its
  // standard output goes to `stdout_path`.
  virtual std::unique_ptr<Process> start(const Environment& env = {},
                                         const std::string& stdout_path = "/dev/null") const = 0;

  // What the platform puts in the environment of the programs it starts,
  // for a test that starts a tool of the platform's itself (Wine's).
  virtual Environment environment() const { return {}; }

  // Whether the program's window is drawn inside a larger one (Wine's
  // desktop, a compositor's output), where the tests find it by its board;
  // otherwise it is a top-level 800 x 600 window of the server.
  virtual bool framed() const = 0;

  // Whether the program takes keys, buttons and the pointer's moves in the
  // order they were given, so that a click can show that a key before it
  // was handled, and a button released before a move acts only where it
  // was pressed.
  virtual bool keeps_input_order() const { return true; }

  // Waits until the desktop has given the keyboard to the program's window
  // of `width` x `height`, as it does to a window it opens; keys pressed
  // before then are lost. Returns false on time-out. Without a window
  // manager, the keyboard follows the pointer and this returns at once.
  virtual bool await_keyboard(int /*width*/, int /*height*/,
                              std::chrono::milliseconds /*timeout*/) const {
    return true;
  }

  // Whether the desktop draws a title bar above the window, a click on
  // which gives the window the keyboard.
  virtual bool title_bar() const { return false; }

  // Whether the program can learn where a resting pointer lies over its
  // window when the window opens under it: from the X server at once, or
  // from an event the desktop sends. Under sway, at times (2 starts of 8
  // under load) neither said anything until the pointer moved, and the
  // server placed it where it lay over the last window.
  virtual bool tells_resting_pointer() const { return true; }

  // How long a start may take before the tests give up.
  virtual std::chrono::milliseconds start_timeout() const { return std::chrono::seconds(10); }
  // Whether a start that ended as `end` before any window showed was lost
  // by the platform itself, before the program could say how it ended:
  // such a start is made once more. The program's own failures never are.
  virtual bool lost_start(const ExitResult& /*end*/) const { return false; }

  // What a test in another process needs to use this desktop, beside the
  // X server's name and size: handed to attach_platform() there.
  virtual Environment description() const { return {}; }
  // Why the desktop this object brought up has ended (its compositor's or
  // Wine's desktop process): empty while it runs.
  virtual std::string ended() { return ""; }
};

// What the tests run on, by name: the value of `name` in the test's
// environment; else in the settings of the suite it belongs to (desktop.h),
// where the build writes what each suite runs on; else `fallback`, when
// one is given. Throws when there is none.
std::string setting(const std::string& name, const char* fallback = nullptr);

// How many of the screen's pixels the platform's desktop gives each of its
// points across (a scaled screen: 1.5 at 150 %). The tests' X server grows
// by that much, so that the desktop keeps the same room in points.
double screen_scale();

// The factor the program is to enlarge its window by on this desktop, a
// whole number of eighths (LIFETOY_PROGRAM_SCALE, such as 1.25; by default
// 1): where it is more than 1, the window is that many times 800 x 600, and
// each pixel of the picture a block of whole screen pixels, all of one
// colour: screen pixel X shows picture pixel floor(X / factor).
double program_scale();

// The DPI the desktop states to X programs that scale themselves, as
// GNOME's and KDE's settings daemons do (Xft.dpi in the resource database
// of the server the program runs on): LIFETOY_XFT_DPI, empty for none.
std::string stated_dpi();

// Where stated_dpi() states a DPI, states it on X display `display` (as
// set_resources() reaches it), as the desktop's settings daemon would before
// any program starts; nothing otherwise. Throws when the display cannot be
// reached.
void state_dpi(const std::string& display, const std::string& xauthority, uid_t uid);

// Brings up whatever the platform needs on `server` (a desktop, a
// compositor); gone with the object.
std::unique_ptr<Platform> make_platform(const XServer& server);
// The platform another process brought up on `server`, from its
// description(): used, and left running when the object goes.
std::unique_ptr<Platform> attach_platform(const XServer& server, const Environment& description);

}  // namespace e2e
