// What every end-to-end test shares: the desktop of its suite (desktop.h),
// the platform the program runs on there (platform.h), and the fixture that
// starts the program, drives it and reads what it shows.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "desktop.h"
#include "model.h"
#include "platform.h"
#include "process.h"
#include "wait.h"
#include "xclient.h"
#include "xserver.h"

namespace e2e {

constexpr auto kExitTimeout = 10s;
// How long a test waits for a picture it expects. Only a fault reaches it:
// the expected picture normally shows within milliseconds, and within a few
// hundred on a loaded machine.
constexpr auto kPictureDeadline = 15s;
// How long the tests leave a desktop to give a window it opened the
// keyboard before they click the window's title bar, as a user would; and
// how far above the window, in its pixels, they click.
constexpr auto kKeyboardLook = 3s;
constexpr int kTitleBar = 12;
// How much longer a test that missed its deadline keeps looking, to say
// whether the expected picture came late or never.
constexpr auto kLateLook = 5s;

// The X server the tests share, and the platform the program runs on there.
XServer& server();
const Platform& platform();

// A test on the suite's desktop. The desktop outlives the tests, so each
// test first waits until it is as a test found it on a desktop of its own:
// the last test's program window gone, the pointer where a new X server
// puts it, in the middle of the screen, and the keyboard following it.
class OnDesktop : public testing::Test {
 protected:
  void SetUp() override;
};

// Where a failing test leaves a picture of what it saw: in the tests'
// output folder, under the name of the test program (one per platform), of
// the test and of `what`, so that tests run side by side keep their own.
std::string evidence_path(const std::string& what);

// Each test drives the program and knows from the model which picture each
// input must bring; it reads the window until that picture shows, with a
// deadline that only a fault reaches. That an input changed nothing, or that
// nothing more is coming, is proved by a sync click: a middle click whose only
// effect is a new readout. Once the sync click's readout shows, the program has
// handled every input given before it.
class Run : public OnDesktop {
 protected:
  // Starts the program and waits for its first picture. With `park`, the
  // pointer then goes to its resting corner, and the library's pointer must
  // follow it there; without, it is left where it was. Throws when no board
  // shows, which fails the test at once.
  void start(bool park = true);
  void TearDown() override;

  void park() { x_->move(kParkX, kParkY); }

  // Reads the window until it shows one of `pictures` exactly (the
  // pointer's box at `pointer` aside), which becomes the one now shown;
  // returns its index. When the deadline passes first, fails the test, says
  // how the last picture differed from the first expected one and whether
  // an expected one came later, and returns -1.
  int await(const std::vector<Picture>& pictures, Pointer pointer = kParked);
  // The same, for a picture of any generation after the current one with
  // its own board (Enter is level-triggered: one press may regenerate any
  // number of times) and `readout`.
  bool await_later_generation(Readout readout, Pointer pointer = kParked);

  // Where the pointer goes once a click's picture has shown.
  enum class Then {
    park,  // to its resting corner, and the cells it covered must show
    stay,  // nowhere: the next picture awaited with it elsewhere shows them
  };
  // Presses `button` over window pixel (px, py), held for `hold` (none:
  // pressed and released back to back), and waits for what the program must
  // make of it. The program reads the pointer when it handles the press, so
  // the pointer stays until the press shows; then it goes as `then` says. A
  // left click may apply the rule any number of times, and a sync click by
  // the resting corner then proves that no more is coming, and shows the
  // cells the pointer covered, whatever `then` says. Returns false, the test
  // failed, when an expected picture did not show.
  bool click(int px, int py, int button, std::chrono::milliseconds hold = 0ms,
             Then then = Then::park);
  // A middle click whose readout differs from the one shown, over one of
  // two places beside the resting corner; the picture must then show one
  // of `boards` with the current generation. Returns whether it did.
  bool sync(const std::vector<Board>& boards);
  bool sync() { return sync({now_.board}); }
  // Enter, then a sync click: the picture must show a later generation. Where
  // the platform does not keep keys and buttons in order, without the sync
  // click, and a later generation still may come.
  bool enter();
  // The same, with the later generation awaited before the sync click, so
  // that the key alone must have brought it.
  bool enter_alone();

  // A quick Escape, which must end the program with status 0; `lost` says
  // what failed when it does not.
  void expect_quick_escape_ends(const char* lost);

  // The board now shown.
  const Board& shown() const { return now_.board; }
  const Readout& readout() const { return now_.readout; }

  // The screen position of the centre of cell (column, row).
  static int cx(int column) { return kOriginX + column * kPitch + kPitch / 2; }
  static int cy(int row) { return kOriginY + row * kPitch + kPitch / 2; }

  std::unique_ptr<Process> program_;
  std::unique_ptr<XClient> x_;
  Generations generations_;
  Picture now_;  // the picture last seen

 private:
  // Whether the last start() parked the pointer: a test that starts the
  // program again at once opens the window under the resting pointer.
  bool parked_ = false;
  // Where a sync click clicks: a place whose readout is not the one shown.
  Pointer sync_place() const;
  // Middle-clicks there, waits until `shows(its readout, where it
  // clicked)` says the picture it must bring showed, then parks the
  // pointer and waits for that picture again.
  bool click_sync(const std::function<bool(const Readout&, Pointer)>& shows);
  // await_later_generation() from generation `first` on.
  bool await_generation_from(size_t first, Readout readout, Pointer pointer);
  // Reads the window until `matches` accepts a picture (true), or the
  // deadline (false; the last picture read is then in `*last`).
  bool poll(const std::function<bool(const Frame&)>& matches, Frame* last);
  // Fails the test with what was seen against `expected`.
  void report_miss(const std::function<bool(const Frame&)>& matches, const Frame& last,
                   const Frame& expected, Pointer pointer, const std::string& what);
};

}  // namespace e2e
