// Starts the program in a private X server, waits for its first picture and
// writes it as a PNG:
//   screenshot [--screen WxH] [--dpi DPI] [--scale K | --in-desktop | --web]
//              PROGRAM OUTPUT.png [X Y]
// Fails unless the picture is the program's first one, exactly.
// With X Y, the pointer rests there (window coordinates) when the picture is
// taken; by default it rests in the bottom-right corner.
// --screen: the server's size (by default 1024x768). --dpi: the server
// states Xft.dpi DPI, as a desktop's settings daemon does. --scale: the
// window is K times 800 x 600 (K a whole number of eighths, such as 1.5),
// each picture pixel a block of whole screen pixels, and the picture
// written is the window as shown. --in-desktop: the window lies
// inside one of the screen's size (Wine's desktop), where it is found by its
// board, and the picture written is the whole screen.
// --web: PROGRAM is the web build's page, shown as the web tests show it
// (platform_web.cpp: Debian's Chromium, or the browser LIFETOY_WEB_BROWSER
// names, in a kiosk window given the whole screen); the canvas is found by
// its board, and the picture written is the whole screen. Only in a build
// configured with the page (LIFETOY_WEB_PAGE), whose web_driver target
// installs what drives the browser.
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model.h"
#include "platform.h"
#include "png.h"
#include "process.h"
#include "xclient.h"
#include "xserver.h"

namespace {

// Shows page `page` on `server` as the web tests do, through their
// platform, which `platform` then holds: it must outlive the process
// returned, the browser's driver.
#ifdef LIFETOY_WEB_DRIVER
std::unique_ptr<e2e::Process> start_page(const e2e::XServer& server, const std::string& page,
                                         std::unique_ptr<e2e::Platform>& platform) {
  // The platform reads the page's file from its settings, where the
  // environment comes first (platform.h's setting()).
  setenv("LIFETOY_PROGRAM", page.c_str(), 1);
  platform = e2e::make_platform(server);
  return platform->start();
}
#else
std::unique_ptr<e2e::Process> start_page(const e2e::XServer&, const std::string&,
                                         std::unique_ptr<e2e::Platform>&) {
  throw std::runtime_error("this build shows no web page: configure it with -DLIFETOY_WEB_PAGE");
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const char* const usage =
      "usage: %s [--screen WxH] [--dpi DPI] [--scale K | --in-desktop | --web] PROGRAM OUTPUT.png "
      "[X Y]\n";
  const char* const self = argv[0];
  int width = 1024, height = 768;
  double scale = 1;
  std::string dpi;
  bool in_desktop = false, web = false;
  int a = 1;
  for (; a + 1 < argc && std::strncmp(argv[a], "--", 2) == 0; a += 2) {
    const std::string option = argv[a], value = argv[a + 1];
    if (option == "--screen" && std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2) continue;
    if (option == "--dpi") {
      dpi = value;
      continue;
    }
    if (option == "--scale" && (scale = std::atof(value.c_str())) >= 1) continue;
    if (option == "--in-desktop" || option == "--web") {
      (option == "--web" ? web : in_desktop) = true;
      --a;  // it takes no value
      continue;
    }
    std::fprintf(stderr, usage, self);
    return 2;
  }
  // From here on, argv[1] is the program.
  argc -= a - 1;
  argv += a - 1;
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, usage, self);
    return 2;
  }
  try {
    e2e::XServer server(width, height);
    if (!dpi.empty() &&
        !e2e::set_resources(server.name(), "", getuid(), "Xft.dpi:\t" + dpi + "\n")) {
      std::fprintf(stderr, "could not state Xft.dpi %s\n", dpi.c_str());
      return 1;
    }
    e2e::XClient x(server.name());
    // Started as from a menu, with the pointer outside the window.
    x.move(server.width() - 1, server.height() - 1);
    // The web tests' platform, for a page: it goes after the program.
    std::unique_ptr<e2e::Platform> platform;
    const std::unique_ptr<e2e::Process> program =
        web ? start_page(server, argv[1], platform)
            : std::make_unique<e2e::Process>(std::vector<std::string>{argv[1]},
                                             e2e::Environment{{"DISPLAY", server.name()}});
    // Emulated or under Wine, a start takes several times longer.
    const auto start_deadline = std::chrono::seconds(60);
    // A page's canvas lies inside the browser's window, as a program's
    // window inside Wine's desktop.
    const bool framed = in_desktop || web;
    const bool found =
        framed ? x.find_area(server.width(), server.height(), start_deadline, e2e::locate_board)
               : x.find_window(static_cast<int>(800 * scale), static_cast<int>(600 * scale),
                               start_deadline);
    if (!found) {
      std::fprintf(stderr, "no window appeared\n");
      return 1;
    }
    if (!framed) {
      x.enlarged_by(scale);
      // Every picture pixel must be a block of one colour.
      if (scale > 1) x.require_whole_blocks();
    }
    const int px = argc == 5 ? std::atoi(argv[3]) : e2e::kParkX;
    const int py = argc == 5 ? std::atoi(argv[4]) : e2e::kParkY;
    e2e::Generations generations;
    const e2e::Generation& first = generations.at(0);
    const e2e::Frame expected = e2e::to_frame(e2e::render(first.board, {}), first.palette);
    e2e::Frame f;
    // Reads the window until it shows the first picture, the pointer at
    // `pointer` aside, and `also` holds; false at the deadline, which only a
    // fault reaches (emulated, the program starts several times slower).
    auto await = [&](e2e::Pointer pointer, auto also) {
      const auto deadline = e2e::Clock::now() + std::chrono::seconds(30);
      do {
        f = x.grab();
        if (e2e::compare(f, expected, pointer).count == 0 && also()) return true;
      } while (e2e::Clock::now() < deadline);
      return false;
    };
    // The library may draw its pointer anywhere until the pointer first
    // moves over the window; then it must show there, unless it rests in
    // the corner, where little of it shows.
    bool board = await(e2e::kAnywhere, [] { return true; });
    if (board) {
      x.move(px, py);
      // The picture is taken once the library's pointer shows at (px, py):
      // some pixel of its box differs from the board's picture. In the
      // resting corner, which no comparison looks at, this is the only sign
      // that it has come; without it, two runs could take the corner with
      // and without the pointer.
      const auto pointer_shows = [&] {
        for (int by = std::max(0, py - 2); by < std::min(e2e::kHeight, py + e2e::kParkBox); ++by) {
          for (int bx = std::max(0, px - 2); bx < std::min(e2e::kWidth, px + e2e::kParkBox); ++bx) {
            if (f.at(bx, by) != expected.at(bx, by)) return true;
          }
        }
        return false;
      };
      // Wine draws the system's pointer, not the library's, and no picture
      // of the screen holds that one; on a page, the library draws its own.
      board = in_desktop ? await({px, py}, [] { return true; }) : await({px, py}, pointer_shows);
    }
    if (!board) std::fprintf(stderr, "the first picture never showed\n");
    if (framed) {
      f = x.grab_screen();
    } else if (scale > 1) {
      f = x.grab_shown();
    }
    if (!e2e::write_png(f, argv[2])) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    if (!board) return 1;
    if (web) {
      // The page's program ends on Escape, and the browser's driver then
      // closes the browser, which would otherwise outlive the driver.
      x.tap(XK_Escape);
      if (!program->wait(platform->start_timeout()).exited) {
        std::fprintf(stderr, "the page did not end on Escape\n");
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
