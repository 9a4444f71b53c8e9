// What every end-to-end test shares: one private X server for the whole
// run, the platform the program runs on there (platform.h), and the fixture
// that starts the program, drives it and reads what it shows.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "model.h"
#include "platform.h"
#include "xsession.h"

namespace e2e {

// The desktop's size in points; the X server's is that times screen_scale().
constexpr int kServerWidth = 1024, kServerHeight = 768;
constexpr int kLeft = 1, kMiddle = 2, kRight = 3;  // X button numbers
constexpr auto kExitTimeout = 10s;
// How long a picture must stay the same before a test trusts that nothing
// more is coming after an input that should not change it.
constexpr auto kNoChangeGrace = 400ms;

// The X server the tests share, and the platform the program runs on there.
XServer& server();
const Platform& platform();

class Run : public testing::Test {
 protected:
  // Starts the program and waits for its first picture. With `settle`, the
  // pointer is moved out and in until the library's pointer is seen to
  // follow it, then parked; without, it is left where it was. Throws when
  // no board shows, which fails the test at once.
  void start(bool settle = true) {
    const Platform& p = platform();
    program_ = p.start();
    x_ = std::make_unique<XClient>(server().name(), p.picture_latency());
    const bool found =
        p.framed() ? x_->find_board_area(server().width(), server().height(), p.start_timeout())
                   : x_->find_window(kWidth, kHeight, p.start_timeout());
    if (!found) {
      const std::string shot = testing::TempDir() + "lifetoy-no-board.png";
      write_png(XClient(server().name()).grab_screen(), shot);
      // Thrown, so that the test stops here and not on an empty picture.
      throw std::runtime_error(std::string("no board on the screen (program ") +
                               (program_->running() ? "running" : "ended") +
                               "); the screen: " + shot);
    }
    x_->wait_stable();
    if (!settle) return;
    if (p.draws_pointer()) {
      if (!x_->settle_pointer(kParkX, kParkY, kParkBox)) {
        throw std::runtime_error("the library never followed the pointer");
      }
    } else {
      park();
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
