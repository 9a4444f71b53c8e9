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

TEST(Latch, ButtonPressedAndReleasedBetweenPassesActsOnce) {
  struct Case {
    int down, up, bit;
  } cases[] = {{MOUSE_FLAG_LEFT_DOWN, MOUSE_FLAG_LEFT_UP, BUTTON_LEFT},
               {MOUSE_FLAG_RIGHT_DOWN, MOUSE_FLAG_RIGHT_UP, BUTTON_RIGHT},
               {MOUSE_FLAG_MIDDLE_DOWN, MOUSE_FLAG_MIDDLE_UP, BUTTON_MIDDLE}};
  for (const Case& c : cases) {
    latch_mouse_event(c.down | MOUSE_FLAG_MOVE);
    latch_mouse_event(c.up);
    EXPECT_EQ(take_buttons(), c.bit);
    EXPECT_EQ(take_buttons(), 0);
  }
  latch_mouse_event(MOUSE_FLAG_LEFT_DOWN);
  latch_mouse_event(MOUSE_FLAG_RIGHT_DOWN);
  EXPECT_EQ(take_buttons(), BUTTON_LEFT | BUTTON_RIGHT);
  latch_mouse_event(MOUSE_FLAG_MOVE | MOUSE_FLAG_LEFT_UP | MOUSE_FLAG_MOVE_Z);
  EXPECT_EQ(take_buttons(), 0);
}

TEST(Latch, EscapeAndMainEnterPressedBetweenPassesActOnce) {
  constexpr int kRelease = 0x80;
  latch_key_event(KEY_ENTER);
  latch_key_event(KEY_ENTER | kRelease);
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
  mouse_b = BUTTON_RIGHT;
  EXPECT_EQ(take_buttons(), BUTTON_RIGHT);
  EXPECT_EQ(take_buttons(), BUTTON_RIGHT);
  mouse_b = 0;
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
      {"left button", [] { latch_mouse_event(MOUSE_FLAG_LEFT_DOWN); },
       [] { return take_buttons() == BUTTON_LEFT; }},
      {"right button", [] { latch_mouse_event(MOUSE_FLAG_RIGHT_DOWN | MOUSE_FLAG_MOVE); },
       [] { return take_buttons() == BUTTON_RIGHT; }},
      {"middle button", [] { latch_mouse_event(MOUSE_FLAG_MIDDLE_DOWN); },
       [] { return take_buttons() == BUTTON_MIDDLE; }},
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
    mouse_x = c.x;
    mouse_y = c.y;
    const PicturePosition p = pointer_position();
    EXPECT_EQ(p.x, c.picture_x) << c.eighths << " eighths, x " << c.x;
    EXPECT_EQ(p.y, c.picture_y) << c.eighths << " eighths, y " << c.y;
  }
  set_pointer_scale(8);
  mouse_x = 0;
  mouse_y = 0;
}

}  // namespace
