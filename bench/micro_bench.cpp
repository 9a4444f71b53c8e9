// The program's own work, each piece beside its floor where one exists.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "display/display.h"

namespace {

struct Library {
  BITMAP* buffer;
  BITMAP* fake_screen;
  GFX_DRIVER fake_driver{};
  Library() {
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    buffer = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
    fake_screen = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
    clear_to_color(buffer, 0);
    // affiche() presents on `screen`: with no display, a memory bitmap of
    // the same size stands in for it.
    screen = fake_screen;
    fake_driver.w = SCREEN_WIDTH;
    fake_driver.h = SCREEN_HEIGHT;
    fake_driver.name = fake_driver.desc = fake_driver.ascii_name = "benchmark";
  }
};

// affiche() centres the board for SCREEN_W and SCREEN_H, which come from the
// graphics driver: while this lives, a driver that only reports the window's
// size stands in (nothing else of the library may use it meanwhile).
struct WindowSize {
  explicit WindowSize(Library& lib) { gfx_driver = &lib.fake_driver; }
  ~WindowSize() { gfx_driver = nullptr; }
};

Library& library() {
  static Library lib;
  return lib;
}

void BM_CalculCopie(benchmark::State& state) {
  init();
  int i = 0;
  for (auto _ : state) {
    calcul(1 + i % 8, 1 + (i / 8) % 8);
    copie();
    ++i;
    benchmark::DoNotOptimize(MAT);
  }
}
BENCHMARK(BM_CalculCopie);

void BM_Init(benchmark::State& state) {
  for (auto _ : state) {
    init();
    benchmark::DoNotOptimize(MAT);
  }
}
BENCHMARK(BM_Init);

void BM_DegradeVariable(benchmark::State& state) {
  library();
  PALETTE pal;
  for (auto _ : state) {
    degrade_variable(pal);
    benchmark::DoNotOptimize(pal);
  }
}
BENCHMARK(BM_DegradeVariable);

void BM_DrawBoard(benchmark::State& state) {
  Library& lib = library();
  init();
  for (auto _ : state) {
    draw_board(lib.buffer, board_origin(SCREEN_WIDTH, SCREEN_HEIGHT));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawBoard);

// Floor for drawing: setting the board's 401 x 401 pixels, row by row.
void BM_DrawBoardFloor_Memset(benchmark::State& state) {
  Library& lib = library();
  for (auto _ : state) {
    for (int y = 100; y <= 500; ++y) std::memset(lib.buffer->line[y] + 200, 150, 401);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawBoardFloor_Memset);

void BM_Affiche(benchmark::State& state) {
  Library& lib = library();
  WindowSize size(lib);
  init();
  for (auto _ : state) {
    affiche(lib.buffer);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Affiche);

// Floor for the whole redraw: the same library calls made bare.
void BM_AfficheFloor_BareCalls(benchmark::State& state) {
  Library& lib = library();
  init();
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 10; ++j) {
        const int x = 200 + 40 * j, y = 100 + 40 * i;
        rectfill(lib.buffer, x, y, x + 40, y + 40, MAT[i][j] ? 150 : 0);
        rect(lib.buffer, x, y, x + 40, y + 40, 255);
      }
    }
    blit(lib.buffer, screen, 0, 0, 0, 0, 800, 600);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AfficheFloor_BareCalls);

// Floor for the presentation alone: a bare blit.
void BM_PresentFloor_Blit(benchmark::State& state) {
  Library& lib = library();
  for (auto _ : state) {
    blit(lib.buffer, screen, 0, 0, 0, 0, 800, 600);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresentFloor_Blit);

// Keeps the median time of each benchmark, in nanoseconds.
class Medians : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        const std::string name = run.benchmark_name();
        ns[name.substr(0, name.find("_median"))] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> ns;
};

// One table row: the program's figure, its floor's (if any) and the ratio,
// in the layout of the end-to-end table so that the two read as one.
void row(const char* what, double ns, double floor_ns = 0) {
  const bool micro = ns < 10000;
  const double scale = micro ? 1.0 : 1000.0;
  const char* unit = micro ? "ns" : "us";
  if (floor_ns > 0) {
    std::printf("| %-36s | %9.2f %-3s | %9.2f %-3s | %6.2f |\n", what, ns / scale, unit,
                floor_ns / scale, unit, ns / floor_ns);
  } else {
    std::printf("| %-36s | %9.2f %-3s | %13s | %6s |\n", what, ns / scale, unit, "", "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions of each, reported by their median, unless told otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5";
  args.push_back(reps.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  Medians medians;
  benchmark::RunSpecifiedBenchmarks(&medians);
  auto& m = medians.ns;
  row("calcul + copie (median of 5)", m["BM_CalculCopie"]);
  row("init (median of 5)", m["BM_Init"]);
  row("degrade_variable (median of 5)", m["BM_DegradeVariable"]);
  row("board drawn / memset 401 x 401", m["BM_DrawBoard"], m["BM_DrawBoardFloor_Memset"]);
  row("affiche / same library calls bare", m["BM_Affiche"], m["BM_AfficheFloor_BareCalls"]);
  row("  presentation floor: a bare blit", m["BM_PresentFloor_Blit"]);
  benchmark::Shutdown();
  return 0;
}
