// What a user of the web page feels, for the program's page and for the
// floor page (bench/floor.html: the same board drawn with plain canvas 2D
// calls) side by side: click-to-picture and Enter-to-picture latency, the
// same for a click after seconds of nothing, and start-to-picture; then the
// CPU that the browser takes, every process of it, over 10 idle seconds
// with the program's page open and the pointer resting on its canvas,
// beside the same browser showing a blank page (bench/blank.html), each in
// a browser of its own, started afresh. Each page is shown as the
// end-to-end tests show the program's (tests/e2e/platform_web.cpp): from
// disk, in the browser that LIFETOY_WEB_BROWSER names (Debian's Chromium,
// the default, Firefox ESR or WebKitGTK), started by the same driver script
// with the same settings, in a kiosk window the size of a private
// 1024 x 768 Xvfb, with a new profile each start. Input comes from the X server through XTest;
// pictures are read from the server's framebuffer, as e2e_bench reads
// them. The pages take turns, a browser for each run of presses, so the
// machine's noise falls on both alike; the figures that matter are the
// ratios, and for idle CPU the program's excess over the blank page. A
// browser shows a page's picture at its next frame, a limit both share.
//
// Usage: web_bench PAGE FLOOR_PAGE BLANK_PAGE [CLICKS] [ENTERS] [IDLE_CLICKS] [IDLE_ROUNDS]
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "cpu.h"
#include "model.h"
#include "platform.h"
#include "process.h"
#include "screen.h"
#include "xclient.h"
#include "xserver.h"

using namespace e2e;
using namespace bench;
namespace fs = std::filesystem;

namespace {

// Where Enter shows, for both: the board's top row of cells with its grid
// lines, whose colours change with a new palette.
constexpr Rect kBoardRow{200, 100, 401, 41};

struct Subject {
  const char* name;
  fs::path page;
  Rect changes;        // where a button press shows, in the canvas
  int ax, ay, bx, by;  // two pointer positions to alternate between
  std::unique_ptr<Platform> browser;
  std::vector<double> latencies{}, enters{}, idle_clicks{}, starts{}, idle_cpu{};
};

// How long nothing happens before each click after idleness; how long a
// browser is left, once its page shows, before its idle CPU is measured
// (a new profile's first seconds), and over how long.
constexpr auto kIdleGap = 3s;
constexpr auto kSettle = 5s;
constexpr auto kIdleSpan = 10s;

// Marks the processes of the browser of one start: the driver hands its
// environment to the browser. Those the browser starts itself (its zygotes,
// and the renderers, the GPU and network processes they start) are found
// as its descendants, and show no environment to read; the crash handlers,
// which leave the tree, by this mark.
constexpr char kSessionVariable[] = "LIFETOY_BENCH_BROWSER";

// Starts the browser on the subject's page and returns once the page's
// first complete picture shows, anywhere on the screen, at one screen
// pixel per canvas pixel; `*ms` is the time from the start.
std::unique_ptr<Process> start(Subject& s, const XServer& server, const Framebuffer& fb, double* ms,
                               const Environment& env = {}) {
  const auto t0 = Clock::now();
  auto p = s.browser->start(env);
  std::optional<Area> canvas;
  // A look at the whole screen takes a few milliseconds of a core: one
  // every 20 ms leaves the cores to the browser's start, which takes
  // seconds and is timed to within that.
  while (!(canvas = locate_board(fb.frame(0, 0, server.width(), server.height())))) {
    if (!p->running()) throw std::runtime_error(std::string(s.name) + ": the browser ended");
    if (Clock::now() - t0 > s.browser->start_timeout()) {
      throw std::runtime_error(std::string(s.name) + " never drew");
    }
    std::this_thread::sleep_for(20ms);
  }
  *ms = Ms(Clock::now() - t0).count();
  if (canvas->scale != 1) throw std::runtime_error(std::string(s.name) + ": the page is scaled");
  return p;
}

// Ends the page with Escape: the driver then closes the browser and ends
// with the page's status.
void end(Subject& s, Process& p, XClient& cx) {
  cx.key(XK_Escape, true);
  cx.key(XK_Escape, false);
  const ExitResult r = p.wait(30s);
  if (!r.exited || r.status != 0) {
    throw std::runtime_error(std::string(s.name) + ": Escape did not end the page with 0");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s PAGE FLOOR_PAGE BLANK_PAGE [CLICKS] [ENTERS] [IDLE_CLICKS] "
                 "[IDLE_ROUNDS]\n",
                 argv[0]);
    return 2;
  }
  const int clicks = argc > 4 ? std::atoi(argv[4]) : 200;
  const int enters = argc > 5 ? std::atoi(argv[5]) : 100;
  const int idle_clicks = argc > 6 ? std::atoi(argv[6]) : 5;
  const int idle_rounds = argc > 7 ? std::atoi(argv[7]) : 1;
  try {
    const fs::path dir =
        fs::temp_directory_path() / ("lifetoy-web-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The web tests' screen.
    XServer server(1024, 768, dir.string());
    Framebuffer fb(dir / "Xvfb_screen0");

    // The program shows a press in its readout (alternating between two
    // cells); the floor in the cells themselves (pointer kept off them).
    Subject program{"program", fs::absolute(argv[1]), {10, 10, 72, 8}, 340, 300, 380, 300, {}};
    Subject floor{"floor", fs::absolute(argv[2]), {241, 141, 38, 38}, 704, 550, 712, 550, {}};
    // Only its idle CPU is measured, with the pointer where it rests on
    // the program's canvas.
    Subject blank{"blank page", fs::absolute(argv[3]), {}, 0, 0, 0, 0, {}};
    Subject* all[] = {&program, &floor, &blank};
    // The web platform shows the page that LIFETOY_PROGRAM names, as the
    // web suite's settings give it: one platform for each page.
    for (Subject* s : all) {
      setenv("LIFETOY_PROGRAM", s->page.c_str(), 1);
      s->browser = make_platform(server);
    }

    // The clicks after idleness are spread over the rounds: click i comes
    // in round i % rounds.
    const int rounds = 4;
    Area canvas;  // where the program's page shows it
    // Presses land at random phases of whatever cadence the page and the
    // browser keep (up to a display's frame, 16.7 ms), which a fixed one
    // would lock to.
    std::uniform_int_distribution<int> jitter(0, 16667);
    for (int round = 0; round < rounds; ++round) {
      // Each page goes first in half the rounds: the one that follows a
      // browser's close, or the machine's other work, is not always the same.
      const std::array<Subject*, 2> order =
          round % 2 == 0 ? std::array{&program, &floor} : std::array{&floor, &program};
      for (Subject* s : order) {
        // The same waits between presses for both pages.
        std::mt19937 rng(12345 + round);
        double ms = 0;
        auto p = start(*s, server, fb, &ms);
        s->starts.push_back(ms);
        XClient cx(server.name());
        if (!cx.find_area(server.width(), server.height(), s->browser->start_timeout(),
                          locate_board)) {
          throw std::runtime_error(std::string(s->name) + ": no browser window shows the board");
        }
        const Area& area = cx.area();
        if (s == &program) canvas = area;
        const auto on_screen = [&](const Rect& r) {
          return Rect{area.x + r.x, area.y + r.y, r.w, r.h};
        };
        cx.wait_stable();
        if (!cx.settle_pointer(s->ax, s->ay, 16)) {
          throw std::runtime_error(std::string(s->name) + ": the pointer did not settle");
        }
        const auto click = [&](bool down) { cx.button(2, down); };
        const auto enter = [&](bool down) { cx.key(XK_Return, down); };
        bool at_a = true;  // where the pointer rests: settled at a
        for (int i = 0; i < clicks / rounds; ++i) {
          at_a = !at_a;
          cx.move(at_a ? s->ax : s->bx, at_a ? s->ay : s->by);
          // Let the move land before pressing.
          std::this_thread::sleep_for(30ms + std::chrono::microseconds(jitter(rng)));
          s->latencies.push_back(one_press(fb, on_screen(s->changes), click, "a click"));
          std::this_thread::sleep_for(20ms);
        }
        for (int i = round; i < idle_clicks; i += rounds) {
          // The move, then nothing at all until the press.
          at_a = !at_a;
          cx.move(at_a ? s->ax : s->bx, at_a ? s->ay : s->by);
          std::this_thread::sleep_for(kIdleGap + std::chrono::microseconds(jitter(rng)));
          s->idle_clicks.push_back(
              one_press(fb, on_screen(s->changes), click,
                        (std::string(s->name) + ": a click after idleness").c_str()));
        }
        for (int i = 0; i < enters / rounds; ++i) {
          // Time for the picture to settle after the last press (the
          // program acts on Enter on every pass while it is held).
          std::this_thread::sleep_for(30ms + std::chrono::microseconds(jitter(rng)));
          s->enters.push_back(one_press(fb, on_screen(kBoardRow), enter, "an Enter"));
        }
        end(*s, *p, cx);
      }
    }

    // Idle CPU: the program's page and the blank page take turns, each in a
    // new browser, the pointer resting where it lies on the program's
    // canvas, at the same time after the page shows. What is counted is the
    // browser's processes, not the driver that started it.
    for (int round = 0; round < idle_rounds; ++round) {
      const std::array<Subject*, 2> order =
          round % 2 == 0 ? std::array{&program, &blank} : std::array{&blank, &program};
      for (Subject* s : order) {
        const std::string session = std::to_string(getpid()) + "-" + std::to_string(round);
        XClient cx(server.name());
        std::unique_ptr<Process> p;
        if (s == &program) {
          double ms = 0;
          p = start(*s, server, fb, &ms, {{kSessionVariable, session}});
        } else {
          p = s->browser->start({{kSessionVariable, session}});
          // The page's grey everywhere: shown.
          const auto shown = [&] {
            return !p->running() || (fb.at(server.width() / 2, server.height() / 2) == 0x1e1e1e &&
                                     fb.at(0, server.height() - 1) == 0x1e1e1e);
          };
          if (!wait_until(shown, s->browser->start_timeout(), 20ms) || !p->running()) {
            throw std::runtime_error("the blank page never showed");
          }
        }
        // Onto the canvas, where the latency rounds found it, then nothing.
        XClient(server.name()).move(canvas.x + 400, canvas.y + 300);
        std::this_thread::sleep_for(kSettle);
        const int driver = p->pid();
        const auto browser = [&] {
          std::vector<int> pids = descendants(driver);
          for (int pid : processes_with(std::string(kSessionVariable) + "=" + session)) {
            if (pid != driver && std::find(pids.begin(), pids.end(), pid) == pids.end()) {
              pids.push_back(pid);
            }
          }
          return pids;
        };
        const Usage u = cpu_over(browser, kIdleSpan);
        print_each(s->name, u);
        warn_if_changed(s->name, u);
        s->idle_cpu.push_back(u.share);
        end(*s, *p, cx);
      }
    }
    for (Subject* s : all) s->browser.reset();
    fs::remove_all(dir);

    table_header();
    latency_rows("click-to-picture", "clicks", program.latencies, floor.latencies);
    latency_rows("Enter-to-picture", "Enters", program.enters, floor.enters);
    char label[64];
    std::snprintf(label, sizeof label, "start-to-picture median (%zu starts)",
                  program.starts.size());
    table_row(label, percentile(program.starts, 0.5), percentile(floor.starts, 0.5), "ms");
    std::snprintf(label, sizeof label, "click-to-picture after %lld s idle (%zu)",
                  static_cast<long long>(kIdleGap.count()), program.idle_clicks.size());
    table_row(label, percentile(program.idle_clicks, 0.5), percentile(floor.idle_clicks, 0.5),
              "ms");
    std::snprintf(label, sizeof label, "CPU over %lld idle s, vs blank page",
                  static_cast<long long>(kIdleSpan.count()));
    const double a = mean(program.idle_cpu), b = mean(blank.idle_cpu);
    table_row(label, a * 100, b * 100, "%");
    table_value("  program above the blank page", (a - b) * 100, "%");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
