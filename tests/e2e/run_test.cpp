// The program, driven by XTest input and checked on the pixels that reach its
// window: what it does on every platform it is built for.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <thread>

#include "fixture.h"

namespace e2e {
namespace {

// ------------------------------------------------------------ first picture

// start() is the check: it awaits the model's first picture, pixel for
// pixel, and fails the test when that picture never shows. Two starts in a
// row must each show it.
TEST_F(Run, FirstPictureIsExactAndTheSameEveryRun) {
  start();
  x_->tap(XK_Escape);
  ASSERT_EQ(program_->wait(kExitTimeout).status, 0);
  start();
}

// ------------------------------------------------------------ keyboard

TEST_F(Run, EnterShowsALaterGenerationAndKeypadEnterNothing) {
  start();
  x_->tap(XK_KP_Enter);
  EXPECT_TRUE(sync()) << "the keypad's Enter changed the picture";
  EXPECT_TRUE(enter()) << "Enter showed no later generation";
}

TEST_F(Run, EscapeEndsWithStatusZero) {
  start();
  x_->key(XK_Escape, true);
  const ExitResult r = program_->wait(kExitTimeout);
  x_->key(XK_Escape, false);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.signal, 0);
}

// The tests of what a click acts on: also run where the screen is scaled.
class Clicks : public Run {};

// ------------------------------------------------------------ right button

TEST_F(Clicks, RightClickPlacesTheCellUnderThePointer) {
  start();
  const Board board = shown();  // the first board, before any click
  // The first dead cell along a line of cells from (c, r) by (dc, dr).
  auto first_dead = [&](int c, int r, int dc, int dr) {
    for (; c >= 0 && c < 10 && r >= 0 && r < 10; c += dc, r += dr) {
      if (!board[static_cast<size_t>(r)][static_cast<size_t>(c)]) return std::pair{c, r};
    }
    return std::pair{-1, -1};
  };
  // One dead cell inside, one in column 0 clicked in the strip left of the
  // board, one in row 0 clicked in the strip above it.
  const auto inside = first_dead(1, 1, 1, 1);
  const auto left = first_dead(0, 0, 0, 1);
  const auto top = first_dead(0, 0, 1, 0);
  ASSERT_GE(inside.first, 0) << "the first board's diagonal is all alive";
  ASSERT_GE(left.first, 0) << "column 0 has no dead cell on the first board";
  ASSERT_GE(top.first, 0) << "row 0 has no dead cell on the first board";
  struct Target {
    int px, py;
  };
  // Each click awaits the board with that cell alive; outside the board, on
  // every side, only the readout changes.
  const Target targets[] = {{cx(inside.first), cy(inside.second)},
                            {kOriginX - 39, cy(left.second)},
                            {cx(top.first), kOriginY - 39},
                            {kOriginX - 41, cy(4)},
                            {kOriginX + 400, cy(5)},
                            {cx(3), kOriginY - 41},
                            {cx(2), kOriginY + 400}};
  for (const Target& t : targets) {
    SCOPED_TRACE(testing::Message() << "a right click at " << t.px << ", " << t.py);
    ASSERT_TRUE(click(t.px, t.py, kRight));
  }
}

// ------------------------------------------------------------ left button

TEST_F(Clicks, LeftClickAppliesTheRuleAroundThePointer) {
  start();
  struct Case {
    const char* where;
    int px, py;
  } cases[] = {{"interior cell", cx(4), cy(5)},
               {"border cell", cx(0), cy(3)},
               {"corner cell", cx(9), cy(9)},
               {"left of the board", kOriginX - 41, cy(5)},
               {"below the board", cx(5), kOriginY + 401}};
  // Each click awaits a board that one or more passes of the rule make.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(click(c.px, c.py, kLeft));
  }
}

// Every screen pixel that shows a cell acts on that cell: the first one
// that shows its top-left picture pixel, and the last one that shows its
// bottom-right one (on an enlarged window, blocks of one or more screen
// pixels). Middle clicks, from cell to cell, each with a new readout.
TEST_F(Clicks, ClicksAtACellsEdgesActOnThatCell) {
  start();
  struct Edge {
    int column, row;
    bool last;
  } edges[] = {{0, 0, false}, {4, 5, false}, {9, 9, true},   {4, 5, true},
               {0, 9, true},  {9, 0, false}, {-1, 3, false}, {10, 2, false}};
  for (const Edge& e : edges) {
    const int px = kOriginX + e.column * kPitch + (e.last ? kPitch - 1 : 0);
    const int py = kOriginY + e.row * kPitch + (e.last ? kPitch - 1 : 0);
    SCOPED_TRACE(testing::Message() << "a middle click at the " << (e.last ? "last" : "first")
                                    << " screen pixel of cell " << e.column << ", " << e.row);
    const std::vector<Picture> expected = after_press(now_, px, py, kMiddle);
    ASSERT_EQ(expected.front().readout, (Readout{true, e.column, e.row}));
    if (e.last) {
      x_->move_last(px, py);
    } else {
      x_->move(px, py);
    }
    x_->click(kMiddle);
    ASSERT_GE(await(expected, {px, py}), 0);
  }
  park();
  EXPECT_GE(await({now_}), 0);
}

// The pointer comes to the press straight from another cell, where the
// program last saw it (a middle click, which changes only the readout): the
// press acts around the cell it is made over, on its first pass too, never
// around the cell the pointer came from. That cell is one whose rule would
// leave a mark the rule around the new one can neither make nor undo: its
// block clear of the new one's, and no number of passes there giving the
// board back.
TEST_F(Clicks, PressActsWhereItIsMadeNotWhereThePointerCameFrom) {
  start();
  struct Case {
    int column, row;
    std::chrono::milliseconds hold;
  } cases[] = {{4, 4, 0ms}, {5, 6, 30ms}, {2, 7, 30ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a left click over cell " << c.column << ", " << c.row
                                    << " held " << c.hold.count() << " ms");
    int from_column = -1, from_row = -1;
    for (int r = 1; r <= 8 && from_column < 0; ++r) {
      for (int col = 1; col <= 8 && from_column < 0; ++col) {
        if (std::abs(col - c.column) < 3 && std::abs(r - c.row) < 3) continue;
        const std::vector<Board> orbit = rule_orbit(shown(), col, r);
        if (std::find(orbit.begin(), orbit.end(), shown()) == orbit.end()) {
          from_column = col;
          from_row = r;
        }
      }
    }
    ASSERT_GE(from_column, 0) << "no cell of this board shows where a press acted";
    SCOPED_TRACE(testing::Message() << "coming from cell " << from_column << ", " << from_row);
    ASSERT_TRUE(click(cx(from_column), cy(from_row), kMiddle, 0ms, Then::stay));
    ASSERT_TRUE(click(cx(c.column), cy(c.row), kLeft, c.hold));
  }
}

// ------------------------------------------------------------ middle button and readout

// As a user does: the program starts with the pointer outside its window,
// the mouse jumps in at once from cell to cell, clicking; later it leaves
// the window and glides back in over a cell. The library's pointer, and so
// the cell a click acts on, must be where the user's pointer is all along.
TEST_F(Clicks, ClicksActOnTheCellUnderThePointerFromTheFirstMove) {
  XClient(server().name()).move(server().width() - 1, server().height() - 1);
  start(false);
  const int cells[][2] = {{3, 7}, {8, 1}, {0, 9}, {6, 4}};
  for (const auto& [c, r] : cells) {
    SCOPED_TRACE(testing::Message() << "a click over cell " << c << ", " << r);
    ASSERT_TRUE(click(cx(c), cy(r), kMiddle));
  }
  // The user's pace: a pause outside, then a glide of small steps.
  const int from_x = kWidth + 60, from_y = kHeight + 60, to_x = cx(1), to_y = cy(0);
  x_->move(from_x, from_y);
  std::this_thread::sleep_for(2500ms);
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    x_->move(from_x + (to_x - from_x) * i / kSteps, from_y + (to_y - from_y) * i / kSteps);
    std::this_thread::sleep_for(20ms);
  }
  SCOPED_TRACE("a click after gliding in over cell 1, 0");
  EXPECT_TRUE(click(to_x, to_y, kMiddle));
}

TEST_F(Run, MiddleClickUpdatesOnlyTheReadoutWhichOutlastsEnter) {
  start();
  struct Case {
    int px, py, column, row;
  } cases[] = {
      {0, 0, -5, -2}, {kWidth - 1, kHeight - 1, 14, 12}, {cx(3), cy(7), 3, 7}, {160, 60, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a middle click at " << c.px << ", " << c.py);
    ASSERT_TRUE(click(c.px, c.py, kMiddle));  // the same board, the new readout
    EXPECT_EQ(readout().column, c.column);
    EXPECT_EQ(readout().row, c.row);
  }
  // A shorter readout over a longer one, then Enter: the readout stays.
  x_->tap(XK_Return);
  EXPECT_TRUE(await_later_generation(readout()))
      << "after Enter the readout or the board is not as expected";
}

// ------------------------------------------------------------ quick presses

TEST_F(Run, QuickClicksAreNotLost) {
  start();
  const Board first = shown();
  int placed = 0;
  for (int r = 0; r < 10 && placed < 20; ++r) {
    for (int c = 0; c < 10 && placed < 20; ++c) {
      if (first[static_cast<size_t>(r)][static_cast<size_t>(c)]) continue;
      SCOPED_TRACE(testing::Message() << "quick click " << placed + 1);
      ASSERT_TRUE(click(cx(c), cy(r), kRight));  // pressed and released back to back
      ++placed;
    }
  }
  ASSERT_EQ(placed, 20);
}

TEST_F(Run, QuickKeyPressesAreNotLost) {
  start();
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(enter()) << "quick Enter " << i
                         << " was lost";  // pressed and released back to back
  }
  expect_quick_escape_ends("a quick Escape was lost");
}

// ------------------------------------------------------------ waiting, holding

// While nothing is held the program waits for input: after a user's pause,
// each press alone must wake it, and show what it makes.
TEST_F(Run, PressesAfterAPauseAreShown) {
  start();
  const auto pause = [] { std::this_thread::sleep_for(1500ms); };
  pause();
  SCOPED_TRACE("a quick left click after a pause");
  ASSERT_TRUE(click(cx(4), cy(5), kLeft));
  pause();
  SCOPED_TRACE("a quick right click after a pause");
  int dead = 0;  // the first dead cell, in reading order
  while (dead < 100 && shown()[static_cast<size_t>(dead / 10)][static_cast<size_t>(dead % 10)]) {
    ++dead;
  }
  ASSERT_LT(dead, 100) << "the board is all alive";
  ASSERT_TRUE(click(cx(dead % 10), cy(dead / 10), kRight));
  pause();
  SCOPED_TRACE("a quick Enter after a pause");
  ASSERT_TRUE(enter_alone());
  pause();
  expect_quick_escape_ends("a quick Escape after a pause was lost");
}

// A held left button applies the rule on pass after pass: around a cell
// where a second pass makes another board than the first, the picture must
// show a board that only more than one pass makes, while the button is
// still down.
TEST_F(Run, HeldLeftButtonKeepsApplyingTheRule) {
  start();
  const std::optional<Repeated> r = repeated_passes(now_);
  ASSERT_TRUE(r) << "no cell of the first board where a second pass changes the board";
  x_->move(cx(r->column), cy(r->row));
  x_->button(kLeft, true);
  const int found = await(r->repeated, {cx(r->column), cy(r->row)});
  x_->button(kLeft, false);
  ASSERT_GE(found, 0) << "the held button applied the rule once, around cell " << r->column << ", "
                      << r->row;
  EXPECT_TRUE(sync(r->orbit));
}

// ------------------------------------------------------------ a random session

// The pointer goes from each click straight to the next place, as a user's
// does: each picture then shows the cells it covered at the last one. Where
// the program may take a button's release after a later move of the pointer
// (under Wine a click's readout showed, and then, with the pointer moved,
// the cell it had moved to), the button would act there too: the pointer
// then parks between steps, outside the board.
TEST_F(Run, RandomSessionShowsWhatEachInputMakes) {
  start();
  const Then then = platform().keeps_input_order() ? Then::stay : Then::park;
  std::mt19937 rng(20261215);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 200; ++step) {
    const int px = pick(kWidth), py = pick(kHeight);
    const int action = pick(6);
    SCOPED_TRACE(testing::Message()
                 << "step " << step << ", action " << action << " at " << px << ", " << py);
    switch (action) {
      case 0:
        ASSERT_TRUE(click(px, py, kLeft, 0ms, then));
        break;
      case 1:
        ASSERT_TRUE(click(px, py, kRight, 0ms, then));
        break;
      case 2:
        ASSERT_TRUE(click(px, py, kMiddle, 0ms, then));
        break;
      case 3:
        ASSERT_TRUE(click(px, py, kLeft, 30ms, then));
        break;
      case 4:
        // What follows must know the generation shown: where no sync click can
        // show that Enter is done, the session goes without it.
        if (!platform().keeps_input_order()) break;
        x_->move(px, py);
        ASSERT_TRUE(enter());
        break;
      case 5:
        x_->move(px, py);
        x_->tap(XK_KP_Enter);
        ASSERT_TRUE(sync()) << "the keypad's Enter changed the picture";
        break;
    }
    ASSERT_TRUE(program_->running()) << "the program ended";
  }
  park();
  EXPECT_GE(await({now_}), 0) << "the cells under the last click's pointer";
}

}  // namespace
}  // namespace e2e
