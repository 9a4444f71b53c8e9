// What every end-to-end test shares: one private X server for the whole
// run, the program under test and how to start it, and the fixture that
// starts it, drives it and reads what it shows.
//
// The program is the Linux build, or, where LIFETOY_UNDER_WINE is 1, the
// Windows build run by Wine in a virtual desktop of its own prefix.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model.h"
#include "xsession.h"

#ifndef LIFETOY_UNDER_WINE
#define LIFETOY_UNDER_WINE 0
#endif

namespace e2e {

constexpr bool kUnderWine = LIFETOY_UNDER_WINE;
constexpr int kServerWidth = 1024, kServerHeight = 768;
constexpr int kLeft = 1, kMiddle = 2, kRight = 3;  // X button numbers
// A start under Wine takes a few seconds, more on a loaded machine.
constexpr auto kStartTimeout = kUnderWine ? 60s : 10s;
constexpr auto kExitTimeout = 10s;
// How long a picture must stay the same before a test trusts that nothing
// more is coming after an input that should not change it.
constexpr auto kNoChangeGrace = 400ms;

// The X server the tests share.
XServer& server();

// The command that starts the program, and its environment.
std::vector<std::string> program_command();
std::map<std::string, std::string> program_environment();

class Run : public testing::Test {
 protected:
  // Starts the program and waits for its first picture, pointer parked.
  void start() {
    program_ = std::make_unique<Process>(program_command(), program_environment());
    x_ = std::make_unique<XClient>(server().name());
    if (kUnderWine) {
      // The window sits, framed, somewhere in Wine's desktop; Wine draws no
      // pointer of the library's in it.
      if (!x_->find_board_area(kServerWidth, kServerHeight, kStartTimeout)) {
        const std::string shot = testing::TempDir() + "lifetoy-no-board.png";
        write_png(x_->grab(), shot);
        FAIL() << "no board in Wine's desktop (program "
               << (program_->running() ? "running" : "ended") << "); the desktop: " << shot;
      }
      x_->move(kParkX, kParkY);
    } else {
      ASSERT_TRUE(x_->find_window(kWidth, kHeight, kStartTimeout)) << "no window";
      x_->wait_stable();
      ASSERT_TRUE(x_->settle_pointer(kParkX, kParkY, kParkBox))
          << "the library never followed the pointer";
    }
    frame_ = x_->wait_stable();
  }

  void TearDown() override {
    if (program_ && program_->running()) {
      x_->tap(XK_Escape);
      const ExitResult r = program_->wait(kExitTimeout);
      EXPECT_TRUE(r.exited) << "Escape did not end the program";
      EXPECT_EQ(r.status, 0);
    }
  }

  void park() { x_->move(kParkX, kParkY); }

  const Palette& palette() { return generations_.at(generation_).palette; }

  // Presses `button` quickly over window pixel (px, py), waits for the
  // picture to change, then parks the pointer and keeps the settled picture
  // in frame_. Fails when nothing changed.
  void click(int px, int py, int button) {
    x_->move(px, py);
    const Frame pointed = x_->wait_stable();
    x_->click(button);
    const auto changed = x_->wait_change(pointed);
    EXPECT_TRUE(changed) << "no change after button " << button << " at " << px << ", " << py;
    readout_ = {true, cell_of(px, kOriginX), cell_of(py, kOriginY)};
    park();
    frame_ = x_->wait_stable();
  }

  // The board now shown; fails the test when the picture is not exactly a
  // board picture with the current palette and readout.
  Board shown() {
    if (palette()[150] == palette()[0]) {
      ADD_FAILURE() << "palette " << generation_ << " shows live cells in black: cannot tell";
      return {};
    }
    Board b{};
    EXPECT_TRUE(is_board_picture(frame_, palette(), readout_, &b))
        << "not the expected picture: "
        << compare(frame_, to_frame(render(decode(frame_, palette()).value_or(Board{}), readout_),
                                    palette()))
               .describe();
    return b;
  }

  // Whether `f` shows, exactly, with the current readout, the palette and
  // board of a generation after the current one. Enter is level-triggered,
  // so one press may regenerate any number of times.
  bool shows_a_later_generation(const Frame& f) {
    for (size_t k = generation_ + 1; k < generation_ + 5000; ++k) {
      const Generation& g = generations_.at(k);
      if (compare(f, to_frame(render(g.board, readout_), g.palette)).count == 0) {
        generation_ = k;
        return true;
      }
    }
    return false;
  }

  // The screen position of the centre of cell (column, row).
  static int cx(int column) { return kOriginX + column * kPitch + kPitch / 2; }
  static int cy(int row) { return kOriginY + row * kPitch + kPitch / 2; }

  std::unique_ptr<Process> program_;
  std::unique_ptr<XClient> x_;
  Generations generations_;
  size_t generation_ = 0;
  Readout readout_;
  Frame frame_;
};

// The rule applied k >= 1 times to `before` gives `after`, for some k.
bool reached_by_rule(Board before, const Board& after, int x, int y);

}  // namespace e2e
