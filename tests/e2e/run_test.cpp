// The program, driven by XTest input and checked on the pixels that reach its
// window: what it does on every platform it is built for.
#include <random>
#include <thread>

#include "fixture.h"

namespace e2e {
namespace {

// ------------------------------------------------------------ first picture

TEST_F(Run, FirstPictureIsExactAndTheSameEveryRun) {
  start();
  const Frame expected = to_frame(render(generations_.at(0).board, {}), generations_.at(0).palette);
  EXPECT_EQ(compare(frame_, expected).count, 0) << compare(frame_, expected).describe();
  const Frame first = frame_;
  x_->tap(XK_Escape);
  ASSERT_EQ(program_->wait(kExitTimeout).status, 0);

  start();
  EXPECT_EQ(compare(frame_, first).count, 0) << compare(frame_, first).describe();
}

// ------------------------------------------------------------ keyboard

TEST_F(Run, EnterShowsALaterGenerationAndKeypadEnterNothing) {
  start();
  const Frame before = frame_;
  x_->tap(XK_KP_Enter);
  std::this_thread::sleep_for(kNoChangeGrace);
  EXPECT_EQ(compare(x_->grab(), before).count, 0) << "the keypad's Enter changed the picture";

  x_->tap(XK_Return);
  const auto after = x_->wait_change(before);
  ASSERT_TRUE(after) << "Enter changed nothing";
  EXPECT_TRUE(shows_a_later_generation(*after))
      << "the picture after Enter is no generation the program can make";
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

// ------------------------------------------------------------ right button

TEST_F(Run, RightClickPlacesTheCellUnderThePointer) {
  start();
  Board board = shown();
  struct Target {
    int px, py;
  };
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
  const Target targets[] = {{cx(inside.first), cy(inside.second)},
                            {kOriginX - 39, cy(left.second)},
                            {cx(top.first), kOriginY - 39}};

  for (const Target& t : targets) {
    click(t.px, t.py, kRight);
    const int c = cell_of(t.px, kOriginX), r = cell_of(t.py, kOriginY);
    board[static_cast<size_t>(r)][static_cast<size_t>(c)] = 1;
    EXPECT_EQ(shown(), board) << "after a right click on cell " << c << ", " << r;
  }
  // Outside the board, on every side, only the readout changes.
  const Target outside[] = {{kOriginX - 41, cy(4)},
                            {kOriginX + 400, cy(5)},
                            {cx(3), kOriginY - 41},
                            {cx(2), kOriginY + 400}};
  for (const Target& t : outside) {
    click(t.px, t.py, kRight);
    EXPECT_FALSE(readout_.column >= 0 && readout_.column <= 9 && readout_.row >= 0 &&
                 readout_.row <= 9);
    EXPECT_EQ(shown(), board) << "after a right click at " << t.px << ", " << t.py;
  }
}

// ------------------------------------------------------------ left button

TEST_F(Run, LeftClickAppliesTheRuleAroundThePointer) {
  start();
  struct Case {
    const char* where;
    int px, py;
  } cases[] = {{"interior cell", cx(4), cy(5)},
               {"border cell", cx(0), cy(3)},
               {"corner cell", cx(9), cy(9)},
               {"left of the board", kOriginX - 41, cy(5)},
               {"below the board", cx(5), kOriginY + 401}};
  for (const Case& c : cases) {
    const Board before = shown();
    click(c.px, c.py, kLeft);
    const Board after = shown();
    const int col = cell_of(c.px, kOriginX), row = cell_of(c.py, kOriginY);
    EXPECT_TRUE(reached_by_rule(before, after, col, row))
        << c.where << ": before" << to_string(before) << "after" << to_string(after);
  }
}

// ------------------------------------------------------------ middle button and readout

// As a user does: the program starts with the pointer outside its window,
// the mouse jumps in at once from cell to cell, clicking; later it leaves
// the window and glides back in over a cell. The library's pointer, and so
// the cell a click acts on, must be where the user's pointer is all along.
TEST_F(Run, ClicksActOnTheCellUnderThePointerFromTheFirstMove) {
  XClient(server().name()).move(server().width() - 1, server().height() - 1);
  start(false);
  const int cells[][2] = {{3, 7}, {8, 1}, {0, 9}, {6, 4}};
  for (const auto& [c, r] : cells) {
    click(cx(c), cy(r), kMiddle);
    EXPECT_EQ(shown(), generations_.at(0).board) << "a click over cell " << c << ", " << r;
  }
  const int from_x = kWidth + 60, from_y = kHeight + 60, to_x = cx(1), to_y = cy(0);
  x_->move(from_x, from_y);
  std::this_thread::sleep_for(2500ms);
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    x_->move(from_x + (to_x - from_x) * i / kSteps, from_y + (to_y - from_y) * i / kSteps);
    std::this_thread::sleep_for(20ms);
  }
  click(to_x, to_y, kMiddle);
  EXPECT_EQ(shown(), generations_.at(0).board) << "a click after gliding in over cell 1, 0";
}

TEST_F(Run, MiddleClickUpdatesOnlyTheReadoutWhichOutlastsEnter) {
  start();
  const Board board = shown();
  struct Case {
    int px, py, column, row;
  } cases[] = {{0, 0, -5, -2}, {kParkX, kParkY, 14, 12}, {cx(3), cy(7), 3, 7}, {160, 60, -1, -1}};
  for (const Case& c : cases) {
    click(c.px, c.py, kMiddle);
    EXPECT_EQ(readout_.column, c.column);
    EXPECT_EQ(readout_.row, c.row);
    EXPECT_EQ(shown(), board) << "at " << c.px << ", " << c.py;
  }
  // A shorter readout over a longer one, then Enter: the readout stays.
  const Frame before = frame_;
  x_->tap(XK_Return);
  const auto after = x_->wait_change(before);
  ASSERT_TRUE(after);
  EXPECT_TRUE(shows_a_later_generation(*after))
      << "after Enter the readout or the board is not as expected";
}

// ------------------------------------------------------------ quick presses

TEST_F(Run, QuickClicksAreNotLost) {
  start();
  Board board = shown();
  int placed = 0;
  for (int r = 0; r < 10 && placed < 20; ++r) {
    for (int c = 0; c < 10 && placed < 20; ++c) {
      if (board[static_cast<size_t>(r)][static_cast<size_t>(c)]) continue;
      x_->move(cx(c), cy(r));
      const Frame pointed = x_->wait_stable(30ms);
      x_->click(kRight);  // press and release back to back
      ASSERT_TRUE(x_->wait_change(pointed, 2s)) << "quick click " << placed + 1 << " was lost";
      board[static_cast<size_t>(r)][static_cast<size_t>(c)] = 1;
      readout_ = {true, c, r};
      ++placed;
    }
  }
  ASSERT_EQ(placed, 20);
  park();
  frame_ = x_->wait_stable();
  EXPECT_EQ(shown(), board);
}

TEST_F(Run, QuickKeyPressesAreNotLost) {
  start();
  for (int i = 1; i <= 20; ++i) {
    const Frame before = x_->grab();
    x_->tap(XK_Return);  // press and release back to back
    ASSERT_TRUE(x_->wait_change(before, 2s)) << "quick Enter " << i << " was lost";
  }
  x_->tap(XK_Escape);
  const ExitResult e = program_->wait(kExitTimeout);
  ASSERT_TRUE(e.exited) << "a quick Escape was lost";
  EXPECT_EQ(e.status, 0);
}

// ------------------------------------------------------------ a random session

TEST_F(Run, RandomSessionKeepsShowingBoardPictures) {
  start();
  std::mt19937 rng(20261215);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 200; ++step) {
    const int px = pick(kWidth), py = pick(kHeight);
    const int action = pick(6);
    x_->move(px, py);
    switch (action) {
      case 0:
        x_->click(kLeft);
        break;
      case 1:
        x_->click(kRight);
        break;
      case 2:
        x_->click(kMiddle);
        break;
      case 3:
        x_->button(kLeft, true);
        std::this_thread::sleep_for(30ms);
        x_->button(kLeft, false);
        break;
      case 4:
        x_->tap(XK_Return);
        break;
      case 5:
        x_->tap(XK_KP_Enter);
        break;
    }
    // Let the program see the input where it was given before moving away.
    std::this_thread::sleep_for(30ms);
    park();
    const Frame f = x_->wait_stable(50ms);
    ASSERT_TRUE(program_->running()) << "the program ended at step " << step;

    // Whichever palette and readout the program may now show, the picture
    // must be an exact board picture for one of them.
    const Readout candidates[] = {
        readout_, {true, cell_of(px, kOriginX), cell_of(py, kOriginY)}, {true, 14, 12}};
    bool ok = false;
    for (size_t g = generation_; g < generation_ + (action == 4 ? 3000 : 1) && !ok; ++g) {
      for (const Readout& r : candidates) {
        if (is_board_picture(f, generations_.at(g).palette, r)) {
          ok = true;
          generation_ = g;
          readout_ = r;
          break;
        }
      }
    }
    if (!ok) {
      const std::string shot = testing::TempDir() + "lifetoy-random-session.png";
      write_png(f, shot);
      FAIL() << "step " << step << " (action " << action << " at " << px << ", " << py
             << ") left a picture that is no board picture: " << shot;
    }
  }
}

}  // namespace
}  // namespace e2e
