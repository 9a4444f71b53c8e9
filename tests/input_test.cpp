// Presses that come and go between two passes of the main loop, and the
// loop's wait for input, which every latched press ends.
#include "input/input.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "input/platform.h"

namespace {

using namespace std::chrono_literals;

// What the library does on each change of the mouse: it publishes the new
// state, then calls the callback.
void publish(int buttons, int x, int y, int flags) {
  mouse_b = buttons;
  mouse_x = x;
  mouse_y = y;
  latch_mouse_event(flags);
}

// A press and its release, both before the loop's next pass.
void click(int button, int down, int up) {
  publish(button, 1, 1, down | MOUSE_FLAG_MOVE);
  publish(0, 1, 1, up);
}

TEST(Latch, ButtonPressedAndReleasedBetweenPassesActsOnceWhereItWasPressed) {
  struct Case {
    int down, up, bit;
  } cases[] = {{MOUSE_FLAG_LEFT_DOWN, MOUSE_FLAG_LEFT_UP, BUTTON_LEFT},
               {MOUSE_FLAG_RIGHT_DOWN, MOUSE_FLAG_RIGHT_UP, BUTTON_RIGHT},
               {MOUSE_FLAG_MIDDLE_DOWN, MOUSE_FLAG_MIDDLE_UP, BUTTON_MIDDLE}};
  for (const Case& c : cases) {
    publish(c.bit, 30, 40, c.down | MOUSE_FLAG_MOVE);
    publish(0, 30, 40, c.up);
    publish(0, 70, 80, MOUSE_FLAG_MOVE);  // gone before the loop's pass
    const MouseInput press = take_mouse();
    EXPECT_EQ(press.buttons, c.bit);
    EXPECT_EQ(press.pointer.x, 30);
    EXPECT_EQ(press.pointer.y, 40);
    const MouseInput after = take_mouse();
    EXPECT_EQ(after.buttons, 0);
    EXPECT_EQ(after.pointer.x, 70);
  }
  publish(BUTTON_LEFT, 1, 1, MOUSE_FLAG_LEFT_DOWN);
  publish(0, 1, 1, MOUSE_FLAG_LEFT_UP);
  publish(BUTTON_RIGHT, 2, 2, MOUSE_FLAG_RIGHT_DOWN);
  publish(0, 2, 2, MOUSE_FLAG_RIGHT_UP);
  EXPECT_EQ(take_mouse().buttons, BUTTON_LEFT | BUTTON_RIGHT);
  publish(BUTTON_LEFT, 3, 3, MOUSE_FLAG_MOVE | MOUSE_FLAG_LEFT_UP | MOUSE_FLAG_MOVE_Z);
  publish(0, 3, 3, MOUSE_FLAG_MOVE | MOUSE_FLAG_LEFT_UP | MOUSE_FLAG_MOVE_Z);
  EXPECT_EQ(take_mouse().buttons, 0);
}

// The loop may read while the library is half-way through publishing a
// change, its buttons stored and not its position, or the reverse: the
// buttons come with the position of their own update, never of another.
TEST(Latch, ButtonsComeWithThePositionOfTheirOwnUpdate) {
  struct Step {
    const char* what;
    int b, x, y, flags;  // what the library has stored; flags once it calls back
    bool called_back;
    int buttons, px, py;  // what the loop must read
  } steps[] = {
      {"resting", 0, 10, 20, MOUSE_FLAG_MOVE, true, 0, 10, 20},
      {"a press elsewhere, its buttons stored first", BUTTON_LEFT, 10, 20, 0, false, 0, 10, 20},
      {"that press published", BUTTON_LEFT, 30, 40, MOUSE_FLAG_MOVE | MOUSE_FLAG_LEFT_DOWN, true,
       BUTTON_LEFT, 30, 40},
      {"the release after a move, its position stored first", BUTTON_LEFT, 50, 60, 0, false,
       BUTTON_LEFT, 30, 40},
      {"that release published", 0, 50, 60, MOUSE_FLAG_MOVE | MOUSE_FLAG_LEFT_UP, true, 0, 50, 60},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    mouse_b = s.b;
    mouse_x = s.x;
    mouse_y = s.y;
    if (s.called_back) latch_mouse_event(s.flags);
    const MouseInput m = take_mouse();
    EXPECT_EQ(m.buttons, s.buttons);
    EXPECT_EQ(m.pointer.x, s.px);
    EXPECT_EQ(m.pointer.y, s.py);
  }
}

TEST(Latch, EscapeAndMainEnterPressedBetweenPassesActOnce) {
  // Allegro's low-level keyboard callback passes the scancode with this bit set on release.
  constexpr int kRelease = 0x80;
  latch_key_event(KEY_ENTER);
  latch_key_event(KEY_ENTER | kRelease);
  // Asking for one key must not use up the other's latched press.
  EXPECT_FALSE(take_escape());
  EXPECT_TRUE(take_enter());
  EXPECT_FALSE(take_enter());

  latch_key_event(KEY_ESC);
  latch_key_event(KEY_ESC | kRelease);
  EXPECT_FALSE(take_enter());
  EXPECT_TRUE(take_escape());
  EXPECT_FALSE(take_escape());

  for (int other : {KEY_ENTER_PAD, KEY_SPACE, KEY_A}) {
    latch_key_event(other);
    latch_key_event(other | kRelease);
  }
  EXPECT_FALSE(take_enter());
  EXPECT_FALSE(take_escape());
}

TEST(Latch, HeldKeysAndButtonsStillReadAsDown) {
  key[KEY_ENTER] = 1;
  key[KEY_ESC] = 1;
  EXPECT_TRUE(take_enter());
  EXPECT_TRUE(take_enter());
  EXPECT_TRUE(take_escape());
  key[KEY_ENTER] = 0;
  key[KEY_ESC] = 0;
  publish(BUTTON_RIGHT, 5, 5, MOUSE_FLAG_RIGHT_DOWN);
  EXPECT_EQ(take_mouse().buttons, BUTTON_RIGHT);
  EXPECT_EQ(take_mouse().buttons, BUTTON_RIGHT);
  publish(0, 5, 5, MOUSE_FLAG_RIGHT_UP);
  EXPECT_EQ(take_mouse().buttons, 0);
}

// The library calls the latches on its own input thread, at any time
// against the loop: a press made before the loop waits, or while it waits,
// ends the wait, and the pass after it finds the press.
TEST(Wait, EveryLatchedPressEndsTheWait) {
  struct Case {
    const char* what;
    std::function<void()> press;
    std::function<bool()> found;
  } cases[] = {
      {"left button", [] { click(BUTTON_LEFT, MOUSE_FLAG_LEFT_DOWN, MOUSE_FLAG_LEFT_UP); },
       [] { return take_mouse().buttons == BUTTON_LEFT; }},
      {"right button", [] { click(BUTTON_RIGHT, MOUSE_FLAG_RIGHT_DOWN, MOUSE_FLAG_RIGHT_UP); },
       [] { return take_mouse().buttons == BUTTON_RIGHT; }},
      {"middle button", [] { click(BUTTON_MIDDLE, MOUSE_FLAG_MIDDLE_DOWN, MOUSE_FLAG_MIDDLE_UP); },
       [] { return take_mouse().buttons == BUTTON_MIDDLE; }},
      {"Escape", [] { latch_key_event(KEY_ESC); }, [] { return take_escape(); }},
      {"Enter", [] { latch_key_event(KEY_ENTER); }, [] { return take_enter(); }},
  };
  for (const Case& c : cases) {
    for (const bool before : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.what << (before ? " before" : " during") << " the wait");
      // Takes what earlier presses left, so that only this one can end the
      // wait.
      wake_loop();
      wait_for_input();
      std::thread presser;
      if (before) {
        c.press();
      } else {
        presser = std::thread(c.press);
      }
      auto waited = std::async(std::launch::async, wait_for_input);
      // Only a lost wake-up reaches the deadline; the loop is then woken
      // from here, so that the test can end.
      if (waited.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the press did not end the wait";
        wake_loop();
      }
      waited.get();
      if (presser.joinable()) presser.join();
      EXPECT_TRUE(c.found());
    }
  }
}

// The picture's pixel under the pointer, in a window enlarged by a factor
// in eighths: every screen pixel gives the picture pixel shown there, the
// floor of its position over the factor, the first and last ones of a
// block included.
TEST(Pointer, PositionIsTheFloorOfThePositionOverTheFactor) {
  struct Case {
    int eighths, x, y, picture_x, picture_y;
  } cases[] = {{16, 0, 0, 0, 0},           {16, 1, 1, 0, 0},         {16, 400, 201, 200, 100},
               {16, 1599, 1199, 799, 599}, {10, 4, 4, 3, 3},         {10, 5, 6, 4, 4},
               {10, 250, 125, 200, 100},   {10, 249, 124, 199, 99},  {10, 999, 749, 799, 599},
               {12, 1199, 899, 799, 599},  {12, 301, 151, 200, 100}, {12, 299, 149, 199, 99},
               {9, 225, 113, 200, 100},    {9, 224, 112, 199, 99},   {8, 799, 599, 799, 599}};
  for (const Case& c : cases) {
    set_pointer_scale(c.eighths);
    publish(0, c.x, c.y, MOUSE_FLAG_MOVE);
    const PicturePosition p = take_mouse().pointer;
    EXPECT_EQ(p.x, c.picture_x) << c.eighths << " eighths, x " << c.x;
    EXPECT_EQ(p.y, c.picture_y) << c.eighths << " eighths, y " << c.y;
  }
  set_pointer_scale(8);
  publish(0, 0, 0, MOUSE_FLAG_MOVE);
}

}  // namespace
