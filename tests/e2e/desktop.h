// The desktop a suite of end-to-end tests runs on: the tests' private X
// server and the platform's desktop there (platform.h). CTest brings it up
// once for a suite and takes it down after (the suite's fixture, a test
// each: the test program run with --bring-up-desktop, --take-down-desktop);
// in between, it lives in a process of its own, and each test of the suite
// uses it in turn, one at a time. LIFETOY_SUITE names the suite's folder,
// which holds the suite's settings (platform.h's setting()) and where the
// desktop describes itself. A test program run without it brings up a
// desktop of its own.
#pragma once

#include <memory>

#include "platform.h"
#include "xserver.h"

namespace e2e {

// The desktop's size in points, LIFETOY_SCREEN_SIZE (WIDTHxHEIGHT; by
// default 1024x768); the X server's is that times screen_scale().
struct ScreenSize {
  int width, height;
};
ScreenSize screen_size();

struct Desktop {
  std::unique_ptr<XServer> server;
  std::unique_ptr<Platform> platform;  // declared last: goes first
};

// The suite's name: its folder's, else the test program's.
std::string suite_name();

// The suite's desktop where LIFETOY_SUITE names a suite; else a new one,
// gone with the object. Throws, saying why, when the suite's desktop is not
// there: never brought up, or ended under the tests.
Desktop open_desktop();

// For the test program's main, each returning its exit status. Bring-up
// returns once the desktop is ready; the desktop then stays until
// take-down, or until the process that started the bring-up (CTest) ends.
int bring_up_desktop();
int take_down_desktop();

}  // namespace e2e
