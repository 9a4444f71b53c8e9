// What a user feels, for the program and for the floor side by side, in one
// private X server: click-to-picture and Enter-to-picture latency, the same
// for a click after seconds of nothing, the time from Escape until the
// window is gone, start-to-picture time, peak memory and the CPU an idle
// window costs, beside the idle floor's (the floor run with "idle": the same
// window, then only sleep). Program and floor take turns, so the machine's
// noise falls on both alike; the figures that matter are the ratios, and
// for idle CPU the program's excess over the idle floor. With SCALE 2 (or
// 1.5, any whole number of eighths), the server states Xft.dpi 192 (144: a
// screen at 200 %, 150 %) and has room for windows that many times the
// size, which the program opens; the floor is asked for the same.
//
// Usage: e2e_bench PROGRAM FLOOR [CLICKS] [STARTS] [ENTERS] [SCALE] [IDLE_CLICKS]
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "cpu.h"
#include "model.h"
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
  std::vector<std::string> argv;
  Rect changes;        // where a button press shows
  int ax, ay, bx, by;  // two pointer positions to alternate between
  std::vector<double> latencies{}, enters{}, idle_clicks{}, escapes{}, starts{};
  long rss_kb = 0;
  double idle_cpu = 0;
};

// How long an idle window is measured, and how long nothing happens before
// each click after idleness.
constexpr auto kIdleSpan = 10s;
constexpr auto kIdleGap = 3s;

// The picture's pixels are blocks of this many screen pixels a side.
double scale = 1;

// The screen pixels that show `r` and no more than a pixel around it.
Rect scaled(const Rect& r) {
  const int x = static_cast<int>(r.x * scale), y = static_cast<int>(r.y * scale);
  return {x, y, static_cast<int>(std::ceil((r.x + r.w) * scale)) - x,
          static_cast<int>(std::ceil((r.y + r.h) * scale)) - y};
}
// The first screen pixel that shows picture pixel `p`.
int shown(int p) { return static_cast<int>(std::ceil(p * scale)); }

// Starts the subject and returns once its first complete picture shows.
std::unique_ptr<Process> start(Subject& s, const XServer& server, const Framebuffer& fb,
                               double* ms) {
  const auto t0 = Clock::now();
  auto p = std::make_unique<Process>(
      s.argv, std::map<std::string, std::string>{{"DISPLAY", server.name()}});
  while (!shows_whole_board([&](int x, int y) { return fb.at(shown(x), shown(y)); })) {
    if (Clock::now() - t0 > 10s) throw std::runtime_error(std::string(s.name) + " never drew");
    std::this_thread::sleep_for(100us);
  }
  *ms = Ms(Clock::now() - t0).count();
  return p;
}

// Escape, timed from the press (flushed) until the window is unmapped or
// destroyed.
double quit(Process& p, XClient& x) {
  x.move(799, 599);
  std::this_thread::sleep_for(20ms);
  const auto t0 = Clock::now();
  x.key(XK_Escape, true);
  while (!x.window_gone()) {
    if (Clock::now() - t0 > 5s) throw std::runtime_error("Escape never closed the window");
    std::this_thread::sleep_for(100us);
  }
  const double ms = Ms(Clock::now() - t0).count();
  x.key(XK_Escape, false);
  p.wait(5s);
  return ms;
}

void wipe(const XServer& server) {
  // Nothing of the last window may remain for the next start to be timed;
  // the pointer goes off where the next one opens.
  XClient(server.name()).move(shown(900), shown(700));
  std::this_thread::sleep_for(50ms);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s PROGRAM FLOOR [CLICKS] [STARTS] [ENTERS] [SCALE] [IDLE_CLICKS]\n",
                 argv[0]);
    return 2;
  }
  const int clicks = argc > 3 ? std::atoi(argv[3]) : 200;
  const int starts = argc > 4 ? std::atoi(argv[4]) : 10;
  const int enters = argc > 5 ? std::atoi(argv[5]) : 100;
  scale = argc > 6 ? std::atof(argv[6]) : 1;
  const int idle_clicks = argc > 7 ? std::atoi(argv[7]) : 5;
  if (scale < 1 || scale > 8 || scale * 8 != std::floor(scale * 8)) {
    std::fprintf(stderr, "SCALE is a whole number of eighths from 1 to 8\n");
    return 2;
  }
  char factor[16];
  std::snprintf(factor, sizeof factor, "%g", scale);
  try {
    const fs::path dir = fs::temp_directory_path() / ("lifetoy-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    XServer server(shown(1024), shown(768), dir.string());
    if (scale > 1 &&
        !set_resources(server.name(), "", getuid(),
                       "Xft.dpi:\t" + std::to_string(static_cast<int>(96 * scale)) + "\n")) {
      throw std::runtime_error("could not state the screen's scale");
    }
    Framebuffer fb(dir / "Xvfb_screen0");
    XClient x(server.name());
    // Finds a subject's window, whose pixels the calls then speak of.
    const auto find = [](XClient& c) {
      c.find_window(shown(800), shown(600), 5s);
      c.enlarged_by(scale);
    };

    // The program shows a press in its readout (alternating between two
    // cells); the floor in the cells themselves (pointer kept off them).
    Subject program{"program", {argv[1]}, {10, 10, 72, 8}, 340, 300, 380, 300};
    Subject floor{"floor", {argv[2], factor}, {241, 141, 38, 38}, 704, 550, 712, 550};
    // Only its idle CPU is measured, with the pointer resting on its board
    // as the program's rests there after its clicks.
    Subject idle_floor{"idle floor", {argv[2], factor, "idle"}, {}, 340, 300, 0, 0};
    Subject* both[] = {&program, &floor};

    // Start-to-picture, alternating.
    for (int i = 0; i < starts; ++i) {
      for (Subject* s : both) {
        wipe(server);
        double ms = 0;
        auto p = start(*s, server, fb, &ms);
        s->starts.push_back(ms);
        find(x);
        s->escapes.push_back(quit(*p, x));
      }
    }

    // Latency, memory and idle CPU, one run of each subject at a time. The
    // clicks after idleness are spread over the rounds: click i comes in
    // round i % rounds.
    const int rounds = 4;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> jitter(0, 10000);
    for (int round = 0; round < rounds; ++round) {
      for (Subject* s : both) {
        wipe(server);
        double ms = 0;
        auto p = start(*s, server, fb, &ms);
        XClient cx(server.name());
        find(cx);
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
          // Let the move land before pressing. The random part keeps presses
          // from locking to the phase of the library's 10 ms input wake,
          // which a fixed cadence would do.
          std::this_thread::sleep_for(30ms + std::chrono::microseconds(jitter(rng)));
          s->latencies.push_back(one_press(fb, scaled(s->changes), click, "a click"));
          std::this_thread::sleep_for(20ms);
        }
        for (int i = round; i < idle_clicks; i += rounds) {
          // The move, then nothing at all until the press: no motion, no
          // key, no button. Before any Enter, so that the picture the
          // floor shows is the one its last click drew.
          at_a = !at_a;
          cx.move(at_a ? s->ax : s->bx, at_a ? s->ay : s->by);
          std::this_thread::sleep_for(kIdleGap + std::chrono::microseconds(jitter(rng)));
          s->idle_clicks.push_back(
              one_press(fb, scaled(s->changes), click,
                        (std::string(s->name) + ": a click after idleness").c_str()));
        }
        for (int i = 0; i < enters / rounds; ++i) {
          // Random phases again, and time for the picture to settle after
          // the last press (Enter acts on every pass while held).
          std::this_thread::sleep_for(30ms + std::chrono::microseconds(jitter(rng)));
          s->enters.push_back(one_press(fb, scaled(kBoardRow), enter, "an Enter"));
        }
        if (round == 0 && s == &program) {
          const Usage u = cpu_over(p->pid(), kIdleSpan);
          warn_if_changed(s->name, u);
          s->idle_cpu = u.share;
        }
        s->escapes.push_back(quit(*p, cx));
        s->rss_kb = std::max(s->rss_kb, p->wait(0ms).max_rss_kb);
      }
    }

    // The idle floor, with the pointer resting on its window.
    {
      wipe(server);
      double ms = 0;
      auto p = start(idle_floor, server, fb, &ms);
      XClient cx(server.name());
      find(cx);
      cx.move(idle_floor.ax, idle_floor.ay);
      cx.wait_stable();
      const Usage u = cpu_over(p->pid(), kIdleSpan);
      warn_if_changed(idle_floor.name, u);
      idle_floor.idle_cpu = u.share;
      quit(*p, cx);
    }
    fs::remove_all(dir);

    table_header();
    char label[64];
    latency_rows("click-to-picture", "clicks", program.latencies, floor.latencies);
    latency_rows("Enter-to-picture", "Enters", program.enters, floor.enters);
    std::snprintf(label, sizeof label, "Escape-to-window-gone median (%zu)",
                  program.escapes.size());
    table_row(label, percentile(program.escapes, 0.5), percentile(floor.escapes, 0.5), "ms");
    std::snprintf(label, sizeof label, "start-to-picture median (%zu starts)",
                  program.starts.size());
    table_row(label, percentile(program.starts, 0.5), percentile(floor.starts, 0.5), "ms");
    table_row("peak resident memory", static_cast<double>(program.rss_kb) / 1024,
              static_cast<double>(floor.rss_kb) / 1024, "MiB");
    std::snprintf(label, sizeof label, "click-to-picture after %lld s idle (%zu)",
                  static_cast<long long>(kIdleGap.count()), program.idle_clicks.size());
    table_row(label, percentile(program.idle_clicks, 0.5), percentile(floor.idle_clicks, 0.5),
              "ms");
    std::snprintf(label, sizeof label, "CPU over %lld idle s, vs idle floor",
                  static_cast<long long>(kIdleSpan.count()));
    table_row(label, program.idle_cpu * 100, idle_floor.idle_cpu * 100, "%");
    table_value("  program above the idle floor", (program.idle_cpu - idle_floor.idle_cpu) * 100,
                "%");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
