// The CPU an idle window costs under Wine: the Windows program beside the
// idle floor (bench/floor.cpp run with "idle", cross-built for Windows as
// the program is), each run as the Windows end-to-end tests run the program
// (tests/e2e/platform_wine.cpp): in a prefix made by the tests'
// wine_prefix.sh, with Wine's server and a 1024 x 768 virtual desktop on a
// private Xvfb, started through the tests' launcher. The measure is every
// process of the Wine session, those whose environment names the prefix:
// the program's or the floor's, the launcher's, Wine's server, its desktop
// (explorer.exe) and the services Wine starts. Each is measured over 10 s
// with its window open and the pointer resting on it, once the start has
// had a few seconds to settle. Program and floor take turns, each going
// first in half of the rounds; the figure that matters is the program's
// excess over the floor.
//
// Usage: wine_bench PROGRAM.exe FLOOR.exe PREFIX [ROUNDS]
#include <X11/keysym.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cpu.h"
#include "model.h"
#include "platform.h"
#include "process.h"
#include "screen.h"
#include "wine.h"
#include "xclient.h"
#include "xserver.h"

using namespace e2e;
using namespace bench;
namespace fs = std::filesystem;

namespace {

// What a start under Wine may still be doing once its window shows (the
// desktop's and the services' own start), left out of what is measured.
constexpr auto kSettle = 3s;
constexpr auto kIdleSpan = 10s;

struct Subject {
  const char* name;
  std::vector<std::string> argv;  // empty: the platform's program
  std::vector<double> shares{};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PROGRAM.exe FLOOR.exe PREFIX [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 2;
  try {
    const std::string prefix = fs::absolute(argv[3]).string();
    // What the tests' settings give the Wine platform.
    setenv("LIFETOY_PROGRAM", fs::absolute(argv[1]).c_str(), 1);
    setenv("LIFETOY_WINEPREFIX", prefix.c_str(), 1);
    XServer server(1024, 768);
    const std::unique_ptr<Platform> wine = make_platform(server);
    const std::string session = "WINEPREFIX=" + prefix;

    Subject program{"program", {}};
    Subject floor{"idle floor", {fs::absolute(argv[2]).string(), "1", "idle"}};
    for (int round = 0; round < rounds; ++round) {
      const std::array<Subject*, 2> order =
          round % 2 == 0 ? std::array{&program, &floor} : std::array{&floor, &program};
      for (Subject* s : order) {
        XClient cx(server.name());
        // As before each test: the keyboard follows the pointer again, once
        // the last program's desktop window, which had it, has gone.
        cx.move(server.width() / 2, server.height() / 2);
        cx.focus_pointer_root();
        // The last window gone from the desktop, as the tests wait for it.
        const auto clear = [&] {
          return !cx.find_area(server.width(), server.height(), 0ms, locate_board);
        };
        if (!wait_until(clear, 30s, 20ms)) {
          throw std::runtime_error("a window stays on the desktop");
        }
        // A start that Wine loses is made once more, as the tests make it.
        std::unique_ptr<Process> p;
        bool shown = false;
        for (int attempt = 0; attempt < 2 && !shown; ++attempt) {
          p = s->argv.empty() ? wine->start() : start_windows_program(s->argv, wine->environment());
          const auto shown_or_ended = [&] {
            shown = cx.find_area(server.width(), server.height(), 0ms, locate_board);
            return shown || !p->running();
          };
          wait_until(shown_or_ended, wine->start_timeout(), 10ms, 50ms);
          if (!shown && !wine->lost_start(p->wait(0ms))) break;
        }
        if (!shown) throw std::runtime_error(std::string(s->name) + ": no board on Wine's desktop");
        // Onto the board, then nothing more.
        cx.move(340, 300);
        std::this_thread::sleep_for(kSettle);
        const Usage u = cpu_over([&] { return processes_with(session); }, kIdleSpan);
        print_each(s->name, u);
        warn_if_changed(s->name, u);
        s->shares.push_back(u.share);
        // Held until it has ended: the idle floor looks at the key only
        // between naps, and would miss a press shorter than one.
        cx.key(XK_Escape, true);
        const ExitResult r = p->wait(wine->start_timeout());
        cx.key(XK_Escape, false);
        if (!r.exited || r.status != 0) {
          throw std::runtime_error(std::string(s->name) + ": Escape did not end it with 0");
        }
      }
    }

    table_header();
    char label[64];
    std::snprintf(label, sizeof label, "CPU over %lld idle s (mean of %zu)",
                  static_cast<long long>(kIdleSpan.count()), program.shares.size());
    const double a = mean(program.shares), b = mean(floor.shares);
    table_row(label, a * 100, b * 100, "%");
    table_value("  program above the idle floor", (a - b) * 100, "%");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
