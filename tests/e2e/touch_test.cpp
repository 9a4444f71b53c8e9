// The page played by touch, as on a phone or a tablet: fingers on the
// board, by the browser's own touch input (the browser driver dispatches
// them, web.h), and the page's buttons, tapped or clicked; the layout that
// gives the board the room and every control a finger's size. The X
// server's mouse and keyboard still drive the page beside them: a sync
// click is a mouse's middle click.
#include <X11/keysym.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "fixture.h"
#include "web.h"

namespace e2e {
namespace {

// For what the page shows of an input the X server gave it.
constexpr auto kPageTimeout = 10s;

class Touch : public Run {
 protected:
  // The screen's place, in its pixels, at the middle of window pixel
  // (px, py).
  std::string at(int px, int py) const {
    const Area& a = x_->area();
    char place[64];
    std::snprintf(place, sizeof place, "%.2f %.2f", a.x + (px + 0.5) * a.scale,
                  a.y + (py + 0.5) * a.scale);
    return place;
  }
  void tap(int px, int py) { web_command("tap " + at(px, py)); }
  void finger(int id, const char* what, int px, int py) {
    web_command("touch " + std::to_string(id) + " " + what + " " + at(px, py));
  }
  void lift(int id) { web_command("touch " + std::to_string(id) + " up"); }
  // The page's button `name`, tapped.
  void press(const std::string& name) { web_command("press " + name); }
  // The same, clicked with the mouse.
  void click_button(const std::string& name) {
    std::istringstream box(web_command("where " + name));
    double x = 0, y = 0, w = 0, h = 0;
    box >> x >> y >> w >> h;
    x_->move_on_screen(static_cast<int>(x + w / 2), static_cast<int>(y + h / 2));
    x_->click(kLeft);
  }
  bool place_cells_pressed() { return web_command("pressed Place cells") == "true"; }

  // A tap over window pixel (px, py), as the mouse's `button` would press
  // there, and what it must make: any number of passes of the rule for the
  // left one, which a sync click then shows to be over.
  bool tapped(int px, int py, int button) {
    const int column = cell_of(px, kOriginX), row = cell_of(py, kOriginY);
    if (now_.readout == Readout{true, column, row} && !sync()) return false;
    const std::vector<Picture> expected = after_press(now_, px, py, button);
    tap(px, py);
    if (await(expected, {px, py}) < 0) return false;
    if (button != kLeft) return true;
    std::vector<Board> boards;
    for (const Picture& p : expected) boards.push_back(p.board);
    return sync(boards);
  }

  // The next generation, exactly, and a sync click showing that no later
  // one comes.
  bool next_generation() {
    const size_t next = now_.generation + 1;
    return await({{next, generations_.at(next).board, now_.readout}}) >= 0 && sync();
  }

  // The first dead cells of the board shown, in reading order.
  std::vector<std::pair<int, int>> dead_cells(size_t n) const {
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < 100 && found.size() < n; ++i) {
      if (!shown()[static_cast<size_t>(i / 10)][static_cast<size_t>(i % 10)]) {
        found.emplace_back(i % 10, i / 10);
      }
    }
    return found;
  }
};

// The facts of the page's layout, as the driver reports them.
std::map<std::string, std::string> layout() {
  std::map<std::string, std::string> facts;
  std::istringstream all(web_command("layout"));
  for (std::string fact; all >> fact;) {
    const size_t eq = fact.find('=');
    facts[fact.substr(0, eq)] = eq == std::string::npos ? "" : fact.substr(eq + 1);
  }
  return facts;
}

void expect_roomy_layout(const char* when) {
  SCOPED_TRACE(when);
  auto facts = layout();
  const std::string all = "viewport " + facts["viewport"] + ", content " + facts["content"];
  EXPECT_EQ(facts["scrolls"], "false") << all;
  EXPECT_GE(std::stod(facts["smallest"]), 44.0) << "a control is smaller than 44 CSS pixels";
  EXPECT_EQ(facts["outside"], "none") << "controls not on the screen; " << all;
  EXPECT_EQ(facts["over-board"], "none") << "controls over the board";
  EXPECT_EQ(facts["in-stage"], "none") << "controls in the board's room";
  EXPECT_EQ(facts["board-shown"], "true") << "the board is not all on the screen; " << all;
}

// A tap is a quick click of the left button, or with Place cells pressed
// of the right one, on the board and beside it; the mouse keeps its own
// buttons whatever the toggle says.
TEST_F(Touch, TapAppliesTheRuleOrWithPlaceCellsMakesTheCellAlive) {
  start();
  struct Case {
    const char* what;
    int px, py;
  } rule[] = {{"interior cell", cx(4), cy(5)},
              {"corner cell", cx(9), cy(0)},
              {"left of the board", kOriginX - 41, cy(6)}};
  for (const Case& c : rule) {
    SCOPED_TRACE(testing::Message() << "a tap on the " << c.what);
    ASSERT_TRUE(tapped(c.px, c.py, kLeft));
  }
  ASSERT_FALSE(place_cells_pressed());
  press("Place cells");
  ASSERT_TRUE(place_cells_pressed());
  const auto dead = dead_cells(2);
  ASSERT_EQ(dead.size(), 2u) << "the board is all but alive";
  for (const auto& [c, r] : dead) {
    SCOPED_TRACE(testing::Message() << "a tap with Place cells on dead cell " << c << ", " << r);
    ASSERT_TRUE(tapped(cx(c), cy(r), kRight));
  }
  SCOPED_TRACE("a tap with Place cells above the board");
  ASSERT_TRUE(tapped(cx(3), kOriginY - 41, kRight));
  SCOPED_TRACE("the mouse's left button with Place cells pressed");
  ASSERT_TRUE(click(cx(5), cy(4), kLeft));
  press("Place cells");
  ASSERT_FALSE(place_cells_pressed());
  SCOPED_TRACE("a tap with Place cells released again");
  ASSERT_TRUE(tapped(cx(6), cy(3), kLeft));
}

// A finger held on the board is a held left button: the picture must show
// a board that only more than one pass of the rule makes while it is down.
TEST_F(Touch, HeldFingerKeepsApplyingTheRule) {
  start();
  const std::optional<Repeated> r = repeated_passes(now_);
  ASSERT_TRUE(r) << "no cell of the first board where a second pass changes the board";
  finger(0, "down", cx(r->column), cy(r->row));
  const int found = await(r->repeated, {cx(r->column), cy(r->row)});
  lift(0);
  ASSERT_GE(found, 0) << "the held finger applied the rule once, around cell " << r->column << ", "
                      << r->row;
  EXPECT_TRUE(sync(r->orbit));
}

// A finger moved while it is down takes the pointer with it; other fingers,
// down meanwhile, change nothing, even once the first has lifted.
TEST_F(Touch, OnlyTheFirstFingerCounts) {
  start();
  press("Place cells");
  const auto dead = dead_cells(4);
  ASSERT_EQ(dead.size(), 4u) << "the board has fewer than 4 dead cells";
  const auto [ac, ar] = dead[0];
  const auto [bc, br] = dead[1];
  const auto [mc, mr] = dead[2];  // where the first finger moves to
  const auto [lc, lr] = dead[3];  // where the second one goes after the first lifts
  Board board = shown();
  finger(0, "down", cx(ac), cy(ar));
  board[static_cast<size_t>(ar)][static_cast<size_t>(ac)] = 1;
  ASSERT_GE(await({{0, board, {true, ac, ar}}}, {cx(ac), cy(ar)}), 0) << "the first finger";
  finger(1, "down", cx(bc), cy(br));
  finger(1, "move", cx(lc), cy(lr));
  finger(0, "move", cx(mc), cy(mr));
  board[static_cast<size_t>(mr)][static_cast<size_t>(mc)] = 1;
  ASSERT_GE(await({{0, board, {true, mc, mr}}}, {cx(mc), cy(mr)}), 0)
      << "the first finger did not take the pointer with it";
  lift(0);
  finger(1, "move", cx(bc), cy(br));
  lift(1);
  EXPECT_TRUE(sync({board})) << "a second finger changed the board";
}

// Each press of New board, tapped or clicked, gives the next board of the
// sequence, exactly one.
TEST_F(Touch, NewBoardGivesTheNextBoardOncePerPress) {
  start();
  for (int i = 0; i < 6; ++i) {
    const bool by_touch = i % 2 == 0;
    SCOPED_TRACE(testing::Message()
                 << "New board " << (by_touch ? "tapped" : "clicked") << ", " << i + 1 << " of 6");
    if (by_touch) {
      press("New board");
    } else {
      click_button("New board");
    }
    ASSERT_TRUE(next_generation());
  }
}

// Quit ends the program with status 0, which the page says; Play again
// then starts it afresh, with the first picture, and it plays as before.
TEST_F(Touch, QuitEndsWithStatusZeroAndPlayAgainStartsAfresh) {
  start();
  press("New board");
  ASSERT_TRUE(next_generation());
  ASSERT_TRUE(tapped(cx(2), cy(2), kLeft));
  web_command("keep-page");
  press("Quit");
  EXPECT_EQ(web_command("await-end"), "0 The program has ended (exit status 0).");
  expect_roomy_layout("once the program has ended");
  press("Play again");
  ASSERT_GE(await({{0, generations_.at(0).board, {}}}, kAnywhere), 0)
      << "Play again did not show the first picture";
  ASSERT_TRUE(tapped(cx(7), cy(7), kLeft));
  press("New board");
  EXPECT_TRUE(next_generation());
}

// The keyboard's Enter and Escape reach the program whatever the page's
// buttons did before: none of them takes the keyboard from the board.
TEST_F(Touch, KeyboardEnterAndEscapeStillWork) {
  start();
  press("New board");
  ASSERT_TRUE(next_generation());
  click_button("New board");
  ASSERT_TRUE(next_generation());
  click_button("Place cells");
  // The X server's click reaches the page in the browser's own time.
  ASSERT_TRUE(wait_until([&] { return place_cells_pressed(); }, kPageTimeout));
  EXPECT_EQ(web_command("focused"), "canvas");
  EXPECT_TRUE(enter()) << "Enter typed after the page's buttons showed no later generation";
  EXPECT_TRUE(place_cells_pressed()) << "Enter typed pressed a page button";
  x_->tap(XK_Escape);
  const ExitResult r = program_->wait(kExitTimeout);
  ASSERT_TRUE(r.exited) << "Escape typed after the page's buttons did not end the program";
  EXPECT_EQ(r.status, 0);
}

// The board as large as the room allows (start() checks the factor), every
// control on the screen, beside or below the board, none smaller than a
// finger, nothing scrolling; the line that tells the controls speaks of
// keys and buttons to a mouse, of touch once the page is touched.
TEST_F(Touch, LayoutGivesTheBoardTheRoomAndTheLineTellsTheDevice) {
  start();
  expect_roomy_layout("as the page opens");
  const std::string keys = web_command("hint");
  EXPECT_NE(keys.find("Enter"), std::string::npos) << keys;
  const std::vector<Picture> expected = after_press(now_, cx(5), cy(5), kLeft);
  tap(cx(5), cy(5));
  const std::string touch = web_command("hint");
  EXPECT_NE(touch.find("Tap"), std::string::npos) << touch;
  EXPECT_EQ(touch.find("Enter"), std::string::npos) << touch;
  ASSERT_GE(await(expected, {cx(5), cy(5)}), 0);
  std::vector<Board> boards;
  for (const Picture& p : expected) boards.push_back(p.board);
  ASSERT_TRUE(sync(boards));
  // The board has kept its place: the mouse's click acts where it points.
  ASSERT_TRUE(click(cx(3), cy(6), kMiddle));
  EXPECT_EQ(web_command("hint"), keys);
  expect_roomy_layout("once touched and clicked");
}

}  // namespace
}  // namespace e2e
