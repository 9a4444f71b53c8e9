// The palette and the board view, drawn into memory bitmaps with no display.
#include "display/display.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Starts the library with SYSTEM_NONE, which is enough for memory bitmaps and needs no display. A
// fatal failure in an environment's SetUp() keeps googletest from running the tests, so none of
// them draws with a library that did not start.
class AllegroWithoutDisplay : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0); }
};
// Registered during static initialisation, since an environment must be known before
// RUN_ALL_TESTS(). googletest takes ownership of the object, so nothing here deletes it.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new AllegroWithoutDisplay);

constexpr Point kOrigin = board_origin(SCREEN_WIDTH, SCREEN_HEIGHT);

// Owns one picture of the program's screen size. It is cleared on construction because
// create_bitmap() leaves the pixels undefined, and it cannot be copied because two owners would
// destroy the same bitmap twice.
struct Bitmap {
  BITMAP* bmp = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
  Bitmap() { clear_to_color(bmp, COLOUR_BACKGROUND); }
  ~Bitmap() { destroy_bitmap(bmp); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
};

// --- palette ---------------------------------------------------------------

class Palette : public testing::Test {
 protected:
  // Without this, a later test would still draw from the list left here and run off its end.
  void TearDown() override { set_draw_source(nullptr); }
  // Feeds the six draws in order and counts what is taken.
  void use_draws(std::vector<int> draws) {
    draws_ = std::move(draws);
    taken_ = 0;
    // The lambda captures nothing, so it can reach only static members, which is why the list and
    // its counter are static. at() throws on a draw past the end, so a generator that takes too
    // many is caught at once.
    set_draw_source([] { return draws_.at(taken_++); });
  }
  static inline std::vector<int> draws_;
  static inline std::size_t taken_ = 0;
  PALETTE pal{};
};

// The draws come in pairs, a start and a direction, for red, green and blue. A start of 61 gives
// 62, while 0 and 62 both give 1; an odd direction rises and an even one falls. Entry 1 already
// holds the value one step on from the start, so red, at 62 rising, has 63 there and then turns.
TEST_F(Palette, WorkedExamplesAndTurningPoints) {
  // red starts at 62 rising, green at 1 falling, blue at 1 rising
  use_draws({61, 1, 0, 0, 62, 32767});
  // Marks the fourth byte of every entry, so that the last check can tell that the generator
  // leaves it alone.
  for (auto& e : pal) e.filler = 0xAB;
  degrade_variable(pal);
  EXPECT_EQ(taken_, 6u);

  EXPECT_EQ(pal[0].r, 0);
  EXPECT_EQ(pal[0].g, 0);
  EXPECT_EQ(pal[0].b, 0);
  EXPECT_EQ((std::vector<int>{pal[1].r, pal[2].r, pal[3].r}), (std::vector<int>{63, 62, 61}));
  EXPECT_EQ((std::vector<int>{pal[1].g, pal[2].g, pal[3].g}), (std::vector<int>{0, 1, 2}));

  // Blue starts at 1 rising: 63 first at entry 62, 0 first at 125.
  auto first = [&](auto component, int value) {
    // The search starts at entry 1 because entry 0 is black whatever the draws, and would answer
    // every search for 0.
    for (int i = 1; i < PAL_SIZE; ++i) {
      if (pal[i].*component == value) return i;
    }
    return -1;
  };
  EXPECT_EQ(first(&RGB::b, 63), 62);
  EXPECT_EQ(first(&RGB::b, 0), 125);
  // Green falls from 1 to 0 at entry 1, then rises to 63 at 64.
  EXPECT_EQ(first(&RGB::g, 63), 64);
  // A sweep takes 63 steps up and 63 down, so a component repeats every 126 entries.
  for (int i = 1; i + 126 < PAL_SIZE; ++i) {
    EXPECT_EQ(pal[i].r, pal[i + 126].r) << i;
    EXPECT_EQ(pal[i].b, pal[i + 126].b) << i;
  }
  for (const auto& e : pal) EXPECT_EQ(e.filler, 0xAB);
}

// All three components start at 62 and fall: 61 at entry 1, 0 at entry 62, then 63 steps up to 63
// at entry 125. The loop shows that 0 is not reached before entry 62.
TEST_F(Palette, StartAt62FallingTurnsAt0ThenAt63) {
  use_draws({61, 0, 61, 0, 61, 0});
  degrade_variable(pal);
  EXPECT_EQ(pal[1].r, 61);
  EXPECT_EQ(pal[62].r, 0);
  EXPECT_EQ(pal[125].r, 63);
  for (int i = 1; i < 62; ++i) EXPECT_GT(pal[i].r, 0) << i;
}

TEST_F(Palette, EveryGeneratedPaletteSweepsByOneWithinRange) {
  set_draw_source(nullptr);  // the program's own sequence
  for (int n = 0; n < 200; ++n) {
    degrade_variable(pal);
    ASSERT_EQ(pal[0].r | pal[0].g | pal[0].b, 0);
    for (int i = 1; i < PAL_SIZE; ++i) {
      for (auto c : {&RGB::r, &RGB::g, &RGB::b}) {
        // Components are unsigned bytes, so a step below 0 would wrap to 255 and fail this upper
        // bound too.
        ASSERT_LE(pal[i].*c, PALETTE_COMPONENT_MAX) << "palette " << n << " entry " << i;
        // Entry 1 is not compared with entry 0, which is fixed at black and no part of the sweep.
        if (i > 1) {
          ASSERT_EQ(std::abs(pal[i].*c - pal[i - 1].*c), 1) << n << " entry " << i;
        }
      }
    }
  }
}

// --- board view ------------------------------------------------------------

// What the pixel at (x, y) must be for the board loaded in MAT.
int expected_pixel(int x, int y) {
  const int dx = x - kOrigin.x;
  const int dy = y - kOrigin.y;
  // The comparison is > and not >= because the grid's closing line lies at offset BOARD_SIZE
  // itself.
  if (dx < 0 || dy < 0 || dx > BOARD_SIZE || dy > BOARD_SIZE) return COLOUR_BACKGROUND;
  // This must come before the board is read: at dx or dy equal to BOARD_SIZE the cell index would
  // be one past the last, and the grid line returns first.
  if (dx % CELL_SIZE == 0 || dy % CELL_SIZE == 0) return COLOUR_GRID;
  // MAT is indexed by row, then column, so y comes first.
  return MAT[dy / CELL_SIZE][dx / CELL_SIZE] == ALIVE ? COLOUR_ALIVE : COLOUR_BACKGROUND;
}

enum class Fill { kAllAlive, kAllDead, kRandom };

class View : public testing::TestWithParam<Fill> {};

TEST_P(View, EveryPixelMatchesTheBoard) {
  set_draw_source(nullptr);
  switch (GetParam()) {
    case Fill::kAllAlive:
      for (auto& row : MAT)
        for (auto& c : row) c = ALIVE;
      break;
    case Fill::kAllDead:
      for (auto& row : MAT)
        for (auto& c : row) c = DEAD;
      break;
    case Fill::kRandom:
      init();
      break;
  }
  Bitmap b;
  draw_board(b.bmp, kOrigin);
  int mismatches = 0;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      // Counts every wrong pixel but describes only the first four, so that a badly drawn board
      // does not flood the output.
      if (getpixel(b.bmp, x, y) != expected_pixel(x, y) && ++mismatches < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << getpixel(b.bmp, x, y);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The corner shared by cells (0, 0), (1, 0), (0, 1) and (1, 1).
  EXPECT_EQ(getpixel(b.bmp, kOrigin.x + CELL_SIZE, kOrigin.y + CELL_SIZE), COLOUR_GRID);
}

INSTANTIATE_TEST_SUITE_P(Boards, View,
                         testing::Values(Fill::kAllAlive, Fill::kAllDead, Fill::kRandom),
                         [](const auto& info) {
                           switch (info.param) {
                             case Fill::kAllAlive:
                               return "all_alive";
                             case Fill::kAllDead:
                               return "all_dead";
                             case Fill::kRandom:
                               break;
                           }
                           return "random";
                         });

TEST(View, CellInteriorsAre39PixelsInsideAGridRing) {
  for (auto& row : MAT)
    for (auto& c : row) c = DEAD;
  // Row 3, column 4: unequal indices, so that a view with rows and columns swapped would light
  // another cell and fail.
  MAT[3][4] = ALIVE;
  Bitmap b;
  draw_board(b.bmp, kOrigin);
  const int x0 = kOrigin.x + 4 * CELL_SIZE;
  const int y0 = kOrigin.y + 3 * CELL_SIZE;
  int alive = 0;
  // The scan reaches one pixel beyond the ring on each side, so colour spilling over the grid
  // lines would raise the count.
  for (int y = y0 - 1; y <= y0 + CELL_SIZE + 1; ++y)
    for (int x = x0 - 1; x <= x0 + CELL_SIZE + 1; ++x)
      alive += getpixel(b.bmp, x, y) == COLOUR_ALIVE;
  EXPECT_EQ(alive, 39 * 39);
  for (int k = 0; k <= CELL_SIZE; ++k) {
    EXPECT_EQ(getpixel(b.bmp, x0 + k, y0), COLOUR_GRID);
    EXPECT_EQ(getpixel(b.bmp, x0 + k, y0 + CELL_SIZE), COLOUR_GRID);
    EXPECT_EQ(getpixel(b.bmp, x0, y0 + k), COLOUR_GRID);
    EXPECT_EQ(getpixel(b.bmp, x0 + CELL_SIZE, y0 + k), COLOUR_GRID);
  }
}

// --- pointer to cell -------------------------------------------------------

struct PointerCase {
  int px, py, column, row;
};

class PointerMapping : public testing::TestWithParam<PointerCase> {};

TEST_P(PointerMapping, TruncatesTowardZero) {
  const PointerCase c = GetParam();
  const Point cell = cell_at(c.px, c.py, SCREEN_WIDTH, SCREEN_HEIGHT);
  EXPECT_EQ(cell.x, c.column) << "x=" << c.px;
  EXPECT_EQ(cell.y, c.row) << "y=" << c.py;
}

// With the board's origin at (200, 100) and cells of 40 pixels, x = 160 gives -40 / 40 = -1, but x
// = 161 gives -39 / 40, which truncates to 0. Column 0 therefore answers from 161 to 239, wider
// than its drawn cell. Positions off the board are not clamped: 600 gives column 10, one past the
// last.
INSTANTIATE_TEST_SUITE_P(Edges, PointerMapping,
                         testing::Values(PointerCase{0, 0, -5, -2}, PointerCase{160, 60, -1, -1},
                                         PointerCase{161, 61, 0, 0}, PointerCase{200, 100, 0, 0},
                                         PointerCase{239, 139, 0, 0}, PointerCase{240, 140, 1, 1},
                                         PointerCase{279, 179, 1, 1}, PointerCase{560, 460, 9, 9},
                                         PointerCase{599, 499, 9, 9}, PointerCase{600, 500, 10, 10},
                                         PointerCase{799, 599, 14, 12},
                                         PointerCase{121, 21, -1, -1},
                                         PointerCase{120, 20, -2, -2}),
                         [](const auto& info) {
                           // googletest wants unique names of letters, digits and underscores,
                           // hence a letter in place of a minus sign. The case at (160, 60) is
                           // named x160y60.
                           std::ostringstream name;
                           const auto part = [&](char axis, int v) {
                             name << axis << (v < 0 ? "m" : "") << std::abs(v);
                           };
                           part('x', info.param.px);
                           part('y', info.param.py);
                           return name.str();
                         });

// The origin is half of what the screen leaves beside the 400-pixel board, and goes negative when
// the screen is smaller: (0 - 400) / 2 = -200.
TEST(PointerMapping, OriginFollowsTheScreenSize) {
  EXPECT_EQ(board_origin(800, 600).x, 200);
  EXPECT_EQ(board_origin(800, 600).y, 100);
  EXPECT_EQ(board_origin(401, 399).x, 0);  // 1 / 2
  EXPECT_EQ(board_origin(399, 401).x, 0);  // -1 / 2 truncates to 0
  EXPECT_EQ(board_origin(300, 0).y, -200);
}

// --- presentation ----------------------------------------------------------

// Enlarged, screen pixel (x, y) shows picture pixel (x / F, y / F), rounded
// down, for the readout's strokes and the grid's one-pixel lines too; and a
// picture presented after others, of which only parts changed, shows whole:
// a change in one corner of a band, one inside a group of eight pixels, a
// new readout, a new board. At every factor from 9/8 to 3 by eighths.
class Presentation : public testing::TestWithParam<int> {};

TEST_P(Presentation, EveryScreenPixelShowsThePicturePixelUnderIt) {
  const int eighths = GetParam();
  BITMAP* const window =
      create_bitmap(presented_size(SCREEN_WIDTH, eighths), presented_size(SCREEN_HEIGHT, eighths));
  // affiche() presents to the library's global screen, so a memory bitmap takes its place for the
  // test and the old value is kept to be put back.
  BITMAP* const no_window = screen;
  screen = window;
  ASSERT_TRUE(set_presentation_scale(eighths));
  Bitmap picture;
  // The order matters: each change is made on top of the pictures already presented, so a part
  // wrongly taken as unchanged would still show the earlier picture.
  const std::vector<std::function<void()>> changes = {
      [] { init(); },
      [&] { print_readout(picture.bmp, 7, -3, COLOUR_ALIVE); },
      [&] { putpixel(picture.bmp, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, COLOUR_GRID); },
      [&] { putpixel(picture.bmp, 0, 17, COLOUR_GRID); },
      [&] { putpixel(picture.bmp, 333, 250, COLOUR_ALIVE); },
      [&] { print_readout(picture.bmp, 10, 9, COLOUR_ALIVE); },
      [] { init(); },
  };
  for (size_t step = 0; step < changes.size(); ++step) {
    changes[step]();
    affiche(picture.bmp);
    int mismatches = 0;
    for (int y = 0; y < window->h; ++y) {
      for (int x = 0; x < window->w; ++x) {
        // Read from the picture after affiche() has run, so anything that call draws into it is
        // expected too. At 9 eighths, window columns 0 and 1 both show picture column 0 (8 / 9 =
        // 0), and column 2 shows column 1 (16 / 9 = 1).
        const int want =
            getpixel(picture.bmp, x * SCALE_EIGHTHS / eighths, y * SCALE_EIGHTHS / eighths);
        if (getpixel(window, x, y) != want && ++mismatches < 5) {
          ADD_FAILURE() << "picture " << step << ": screen pixel (" << x << ", " << y << ") is "
                        << getpixel(window, x, y) << ", not " << want;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "picture " << step;
  }
  // Scale and screen are global, so both go back before the window is destroyed; screen would
  // otherwise point at a freed bitmap.
  set_presentation_scale(SCALE_EIGHTHS);
  screen = no_window;
  destroy_bitmap(window);
}

// Range() leaves out its end, so the factors run from 9 to 24 eighths.
INSTANTIATE_TEST_SUITE_P(Factors, Presentation, testing::Range(9, 25),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "_eighths";
                         });

// --- readout ---------------------------------------------------------------

TEST(Readout, ShorterTextOverLongerLeavesNoTrace) {
  Bitmap erased;
  print_readout(erased.bmp, -5, -2, COLOUR_ALIVE);
  // Erasing is printing the same text again in the background colour, as the main loop does before
  // each new readout.
  print_readout(erased.bmp, -5, -2, COLOUR_BACKGROUND);
  print_readout(erased.bmp, 1, 2, COLOUR_ALIVE);

  Bitmap fresh;
  print_readout(fresh.bmp, 1, 2, COLOUR_ALIVE);

  int text = 0;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const int p = getpixel(erased.bmp, x, y);
      ASSERT_EQ(p, getpixel(fresh.bmp, x, y)) << x << ", " << y;
      if (p != COLOUR_BACKGROUND) {
        ++text;
        EXPECT_EQ(p, COLOUR_ALIVE);
        EXPECT_TRUE(x >= READOUT_X && x < READOUT_X + 7 * 8 && y >= READOUT_Y && y < READOUT_Y + 8);
      }
    }
  }
  // Keeps the comparison from passing merely because neither bitmap had any text drawn.
  EXPECT_GT(text, 0);
}

TEST(Readout, PaintsAnOpaqueBackground) {
  Bitmap b;
  // Filled with a colour the readout uses for neither text nor background, so any pixel it fails
  // to paint stands out.
  clear_to_color(b.bmp, COLOUR_GRID);
  print_readout(b.bmp, 14, 12, COLOUR_ALIVE);
  for (int y = READOUT_Y; y < READOUT_Y + 8; ++y)
    for (int x = READOUT_X; x < READOUT_X + 9 * 8; ++x)
      EXPECT_NE(getpixel(b.bmp, x, y), COLOUR_GRID) << x << ", " << y;
}

}  // namespace
