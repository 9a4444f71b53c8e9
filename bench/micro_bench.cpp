// The program's own work, each piece beside its floor where one exists.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board.h"
#include "display.h"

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

}  // namespace

BENCHMARK_MAIN();
