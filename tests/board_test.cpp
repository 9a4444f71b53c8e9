// The automaton on its own: the local rule, the random fill and the draws.
#include "board/board.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <set>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<int, int>;  // column, row
using Grid = std::array<std::array<int, BOARD_CELLS>, BOARD_CELLS>;

// Copies the raw array into a std::array, which EXPECT_EQ compares cell by cell; two built-in
// arrays would be compared by address.
Grid grid_of(const std::int32_t (&g)[BOARD_CELLS][BOARD_CELLS]) {
  Grid out{};
  for (int y = 0; y < BOARD_CELLS; ++y)
    for (int x = 0; x < BOARD_CELLS; ++x) out[y][x] = g[y][x];
  return out;
}

// A board that starts all dead (or all alive) with the listed cells flipped.
Grid board(bool full, const std::vector<Cell>& flipped) {
  Grid g{};
  for (auto& row : g) row.fill(full ? ALIVE : DEAD);
  // Cells are (column, row) but grids are indexed row first, hence the swap. The flip relies on
  // DEAD and ALIVE being 0 and 1, and a cell listed twice flips back. Coordinates are not checked,
  // so they must lie on the board.
  for (auto [x, y] : flipped) g[y][x] = 1 - g[y][x];
  return g;
}

// Fills both grids, because copie() brings over the whole of SAV: cells that calcul() skips must
// already hold the starting board there, not what an earlier test left.
void load(const Grid& g) {
  for (int y = 0; y < BOARD_CELLS; ++y)
    for (int x = 0; x < BOARD_CELLS; ++x) MAT[y][x] = SAV[y][x] = g[y][x];
}

// Both lists are relative to the same base, so on a full board `after` names the dead cells. A
// click at (0, 0) covers columns and rows -1 to 1, of which only (1, 1) is interior: it has 8 live
// neighbours and dies.
struct RuleCase {
  const char* name;
  bool full;                 // base board: all alive or all dead
  std::vector<Cell> before;  // cells flipped from the base before the click
  Cell click;
  std::vector<Cell> after;  // cells flipped from the base after the click
};

// On a full board every interior cell has 8 live neighbours, so exactly the
// cells the rule recomputes die: that shows which cells a block touches.
const RuleCase kRuleCases[] = {
    {"corner_0_0_recomputes_only_1_1", true, {}, {0, 0}, {{1, 1}}},
    {"corner_9_9_recomputes_only_8_8", true, {}, {9, 9}, {{8, 8}}},
    {"left_edge_recomputes_column_1", true, {}, {0, 5}, {{1, 4}, {1, 5}, {1, 6}}},
    {"interior_recomputes_whole_block",
     true,
     {},
     {5, 5},
     {{4, 4}, {5, 4}, {6, 4}, {4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}},
    {"left_of_board_changes_nothing", true, {}, {-1, 5}, {}},
    {"right_of_board_changes_nothing", true, {}, {10, 5}, {}},
    {"above_board_changes_nothing", true, {}, {5, -1}, {}},
    {"below_board_changes_nothing", true, {}, {5, 10}, {}},
    {"far_outside_changes_nothing", true, {}, {-5, 12}, {}},
    {"extreme_coordinates_change_nothing", true, {}, {INT_MIN, INT_MAX}, {}},
    {"extreme_column_changes_nothing", true, {}, {INT_MAX, 5}, {}},
    {"lone_cell_dies", false, {{5, 5}}, {5, 5}, {}},
    {"dead_cell_with_two_neighbours_lives",
     false,
     {{4, 5}, {6, 5}},
     {5, 5},
     // (5, 4) and (5, 6) also see both cells; (4, 5) and (6, 5) see none.
     {{5, 4}, {5, 5}, {5, 6}}},
    {"full_block_keeps_its_corners",
     false,
     {{4, 4}, {5, 4}, {6, 4}, {4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}},
     {5, 5},
     {{4, 4}, {6, 4}, {4, 6}, {6, 6}}},
    {"square_grows_its_upper_left_neighbours",
     false,
     {{4, 4}, {5, 4}, {4, 5}, {5, 5}},
     {4, 4},
     {{4, 4}, {5, 4}, {4, 5}, {5, 5}, {4, 3}, {5, 3}, {3, 4}, {3, 5}}},
    {"empty_board_stays_empty", false, {}, {3, 7}, {}},
    {"border_cell_keeps_its_state",
     false,
     {{1, 0}, {0, 1}, {1, 1}},
     {1, 1},
     {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}},
};

// Holds no state, only the parameter. Its instantiated suite is called Cases/Rule, so the plain
// TEST(Rule, ...) cases below can share the name without sharing the fixture.
class Rule : public testing::TestWithParam<RuleCase> {};

TEST_P(Rule, ClickRecomputesTheInteriorOfItsBlock) {
  const RuleCase& c = GetParam();
  load(board(c.full, c.before));
  calcul(c.click.first, c.click.second);
  copie();
  EXPECT_EQ(grid_of(MAT), board(c.full, c.after));
  EXPECT_EQ(grid_of(SAV), grid_of(MAT));
}

// The case name becomes part of the test's name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Rule, testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The lone cell has no live neighbour and dies, but only in SAV: MAT keeps the old generation
// until copie(), so every cell of a block is counted against the same board.
TEST(Rule, CalculWritesOnlySavUntilCopie) {
  load(board(false, {{5, 5}}));
  calcul(5, 5);
  EXPECT_EQ(MAT[5][5], ALIVE);
  EXPECT_EQ(SAV[5][5], DEAD);
}

TEST(Rule, CompteCountsTheEightNeighboursNotTheCell) {
  load(board(true, {}));
  EXPECT_EQ(compte(5, 5), 8);
  load(board(false, {{5, 5}, {4, 4}, {6, 6}, {4, 6}}));
  EXPECT_EQ(compte(5, 5), 3);
  // Column 4, row 5 sees (4, 4), (5, 5) and (4, 6). With the arguments swapped the count would be
  // 2, so this also pins their order.
  EXPECT_EQ(compte(4, 5), 3);
}

TEST(Placement, MakesTheCellAliveInBothGridsOnlyOnTheBoard) {
  load(board(false, {}));
  place(0, 9);
  place(9, 0);
  EXPECT_EQ(grid_of(MAT), board(false, {{0, 9}, {9, 0}}));
  EXPECT_EQ(grid_of(SAV), grid_of(MAT));
  // In row-major storage an unchecked (10, 0) would land on (0, 1), so the board is compared again
  // afterwards.
  for (Cell off : {Cell{-1, 0}, Cell{10, 0}, Cell{0, -1}, Cell{0, 10}, Cell{14, 12}}) {
    place(off.first, off.second);
  }
  EXPECT_EQ(grid_of(MAT), board(false, {{0, 9}, {9, 0}}));
}

class Init : public testing::Test {
 protected:
  // The draw source outlives a test, so it is reset here even when an assertion has ended the test
  // early.
  void TearDown() override { set_draw_source(nullptr); }
};

TEST_F(Init, AllLowDrawsGiveAnEmptyBoardEvenOverALiveOne) {
  load(board(true, {}));
  set_draw_source([] { return RANDOM_DRAW_MAX / 2; });
  init();
  EXPECT_EQ(grid_of(MAT), board(false, {}));
  EXPECT_EQ(grid_of(SAV), grid_of(MAT));
}

TEST_F(Init, AllHighDrawsGiveAFullBoard) {
  // The lowest draw that gives a live cell; with the test above, this fixes the threshold exactly.
  set_draw_source([] { return RANDOM_DRAW_MAX / 2 + 1; });
  init();
  EXPECT_EQ(grid_of(MAT), board(true, {}));
  EXPECT_EQ(grid_of(SAV), grid_of(MAT));
}

TEST_F(Init, TakesOneDrawPerCellRowByRow) {
  // Static so that the lambda can use it without a capture, and therefore reset by hand in case
  // the test is repeated in one process.
  static int taken;
  taken = 0;
  set_draw_source([] {
    static const std::set<int> high = {0, 9, 10, 37, 73, 90, 99};
    return high.count(taken++) ? RANDOM_DRAW_MAX : 0;
  });
  init();
  EXPECT_EQ(taken, BOARD_CELLS * BOARD_CELLS);
  // Draw n fills column n % 10, row n / 10, so 37 gives (7, 3). Draw 10 is what tells row order
  // from column order: the other draws mirror each other or lie on the diagonal.
  EXPECT_EQ(grid_of(MAT), board(false, {{0, 0}, {9, 0}, {0, 1}, {7, 3}, {3, 7}, {0, 9}, {9, 9}}));
  EXPECT_EQ(grid_of(SAV), grid_of(MAT));
}

TEST(Draws, FixedStartFifteenBitsRoughlyEvenlySpread) {
  DrawSequence a, b;
  int high = 0;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const int v = a.next();
    ASSERT_EQ(v, b.next());
    ASSERT_GE(v, 0);
    ASSERT_LE(v, RANDOM_DRAW_MAX);
    high += v > RANDOM_DRAW_MAX / 2;
  }
  // Allows 1000 either side of 50000 high draws.
  EXPECT_NEAR(high, kDraws / 2, kDraws / 100);
}

TEST(Draws, ProgramSequenceRestartsWhenTheSubstituteIsRemoved) {
  set_draw_source([] { return 7; });
  EXPECT_EQ(random_draw(), 7);
  // The next draws are compared with a new sequence from its first value, so passing null has to
  // leave the program's sequence at its start.
  set_draw_source(nullptr);
  DrawSequence fresh;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(random_draw(), fresh.next());
}

}  // namespace
