#include "fixture.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "png.h"

namespace e2e {
namespace {

Desktop* the_desktop = nullptr;
std::string no_desktop;  // why there is none

class Session : public testing::Environment {
 public:
  void SetUp() override {
    const auto begin = Clock::now();
    try {
      the_desktop = new Desktop(open_desktop());
    } catch (const std::exception& e) {
      // Every test then fails at once, saying why (a failure here would
      // skip the tests instead).
      no_desktop = e.what();
      return;
    }
    // What the desktop costs before the first program starts (next to
    // nothing where the suite's desktop is up already).
    std::printf(
        "desktop ready in %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count()));
  }
  void TearDown() override { delete the_desktop; }
};
const auto* const kSession = testing::AddGlobalTestEnvironment(new Session);

// Waits up to `timeout` for a program's window on the desktop: its own
// top-level window, 800 x 600 times the scale it is to have, or a board
// inside the desktop's, which `x` then works on. A zero timeout looks once.
bool find_program_window(XClient& x, std::chrono::milliseconds timeout) {
  if (platform().framed()) {
    return x.find_area(server().width(), server().height(), timeout, locate_board);
  }
  const double k = program_scale();
  if (!x.find_window(static_cast<int>(kWidth * k), static_cast<int>(kHeight * k), timeout)) {
    return false;
  }
  x.enlarged_by(k);
  return true;
}

}  // namespace

XServer& server() { return *the_desktop->server; }
const Platform& platform() { return *the_desktop->platform; }

void OnDesktop::SetUp() {
  if (!the_desktop) GTEST_FAIL() << no_desktop;
  XClient x(server().name());
  x.move(server().width() / 2, server().height() / 2);
  x.focus_pointer_root();
  if (!wait_until([&] { return !find_program_window(x, 0ms); }, kPictureDeadline, 20ms)) {
    const std::string shot = evidence_path("not-clear");
    write_png(x.grab_screen(), shot);
    GTEST_FAIL() << "a program's window is still on the desktop after " << kPictureDeadline.count()
                 << " s; the screen: " << shot;
  }
}

std::string evidence_path(const std::string& what) {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  std::string test = t ? std::string(t->test_suite_name()) + "." + t->name() : "session";
  // A parameterised test's name holds slashes.
  std::replace(test.begin(), test.end(), '/', '_');
  return setting("LIFETOY_TEST_OUTPUT", testing::TempDir().c_str()) + suite_name() + "-" + test +
         "-" + what + ".png";
}

void Run::start(bool park_first) {
  const Platform& p = platform();
  // A second start in the same test opens the window where the first was,
  // under the pointer that start left resting in the corner.
  const bool resting = parked_ && p.tells_resting_pointer();
  parked_ = false;
  x_ = std::make_unique<XClient>(server().name());
  // A program that ends before its window shows has failed: the test says
  // so then, not at the end of the time-out.
  const auto shows = [&] {
    program_ = p.start();
    bool found = false;
    const auto shown_or_ended = [&] {
      found = find_program_window(*x_, 0ms);
      return found || !program_->running();
    };
    wait_until(shown_or_ended, p.start_timeout(), 10ms, 50ms);
    return found;
  };
  bool shown = shows();
  if (!shown && p.lost_start(program_->wait(0ms))) {
    std::fprintf(stderr, "the platform lost the program's start; starting it once more\n");
    shown = shows();
  }
  if (!shown) {
    const std::string shot = evidence_path("no-board");
    write_png(XClient(server().name()).grab_screen(), shot);
    const ExitResult end = program_->wait(0ms);
    const std::string how = !end.exited  ? "running"
                            : end.signal ? "killed by signal " + std::to_string(end.signal)
                                         : "ended with status " + std::to_string(end.status);
    // Thrown, so that the test stops here and not on an empty picture.
    throw std::runtime_error("no board on the screen (program " + how + "); the screen: " + shot);
  }
  // A program that enlarges its window shows each pixel as a block of one
  // colour: from now on every picture read must be made of such blocks.
  const double k = program_scale();
  if (k > 1) {
    if (x_->area().scale != k) {
      throw std::runtime_error("the window shows its picture at scale " +
                               std::to_string(x_->area().scale) + ", not " + std::to_string(k));
    }
    x_->require_whole_blocks();
  }
  // Where the pointer rests, the X server reports it as the window opens,
  // and the library's pointer must show there before any move: a desktop
  // need not send a window that opened under a still pointer any motion
  // (GNOME's mutter at times sent none even for later moves), and a pointer
  // the library drew at a guessed place would stay there. Elsewhere the
  // first picture may show it anywhere.
  if (await({{0, generations_.at(0).board, {}}}, resting ? kParked : kAnywhere) < 0) {
    throw std::runtime_error(resting ? "the library's pointer is not where the pointer rests"
                                     : "the first picture never showed");
  }
  // Keys reach the window once the desktop has given it the keyboard.
  // mutter 48 at times gives a window it opens none (2 starts of 13 in one
  // run); a user then clicks its title bar, and so do the tests.
  const int window_width = static_cast<int>(kWidth * k);
  const int window_height = static_cast<int>(kHeight * k);
  if (p.title_bar() && !p.await_keyboard(window_width, window_height, kKeyboardLook)) {
    x_->move(kWidth / 2, -kTitleBar);
    x_->click(kLeft);
  }
  if (!p.await_keyboard(window_width, window_height, kPictureDeadline)) {
    throw std::runtime_error("the window never got the keyboard");
  }
  if (park_first) {
    // The library follows the pointer only as it moves: a pointer already
    // resting in the corner (where the last program left it) must move in.
    x_->move(kParkX - kPitch, kParkY - kPitch);
    park();
    // The library draws its pointer where it last saw the user's: nowhere
    // else than in the resting corner now.
    if (await({now_}) < 0) throw std::runtime_error("the library's pointer did not follow");
    parked_ = true;
  }
}

void Run::TearDown() {
  // A test stopped before it could reach the X server has nothing to press.
  if (program_ && program_->running() && x_) {
    x_->tap(XK_Escape);
    const ExitResult r = program_->wait(kExitTimeout);
    EXPECT_TRUE(r.exited) << "Escape did not end the program";
    EXPECT_EQ(r.status, 0);
  }
}

bool Run::poll(const std::function<bool(const Frame&)>& matches, Frame* last) {
  const auto shows = [&] {
    Frame f = x_->grab();
    if (matches(f)) return true;
    *last = std::move(f);
    return false;
  };
  // Each look copies the whole window out of the X server. Looking every
  // 2 ms all through a program's start kept the X server and the tests busy
  // beside the program and its desktop: the Windows, web, mutter and X11
  // suites took 5 to 10 % longer, side by side.
  return static_cast<bool>(wait_until(shows, kPictureDeadline, 2ms, 32ms));
}

void Run::report_miss(const std::function<bool(const Frame&)>& matches, const Frame& last,
                      const Frame& expected, Pointer pointer, const std::string& what) {
  // Keep looking a while, to tell a late picture from a wrong one.
  const Waited came = wait_until([&] { return matches(x_->grab()); }, kLateLook);
  const std::string late =
      came ? "it came " + std::to_string(came.took.count()) + " ms after the deadline"
           : "it did not come in " + std::to_string(kLateLook.count()) + " s more";
  static int misses = 0;
  const std::string shot = evidence_path("missed-" + std::to_string(++misses));
  write_png(last, shot);
  ADD_FAILURE() << "no " << what << " within " << kPictureDeadline.count() << " s; "
                << "the last picture against " << what << ": "
                << compare(last, expected, pointer).describe() << "; " << late
                << "; the last picture: " << shot;
}

int Run::await(const std::vector<Picture>& pictures, Pointer pointer) {
  std::vector<Frame> expected;
  for (const Picture& p : pictures) {
    expected.push_back(to_frame(render(p.board, p.readout), generations_.at(p.generation).palette));
  }
  int found = -1;
  auto matches = [&](const Frame& f) {
    for (size_t i = 0; i < expected.size(); ++i) {
      if (compare(f, expected[i], pointer).count == 0) {
        found = static_cast<int>(i);
        return true;
      }
    }
    return false;
  };
  Frame last;
  if (poll(matches, &last)) {
    now_ = pictures[static_cast<size_t>(found)];
    return found;
  }
  const Picture& first = pictures.front();
  report_miss(matches, last, expected.front(), pointer,
              "expected picture (generation " + std::to_string(first.generation) + ", one of " +
                  std::to_string(pictures.size()) + " boards, readout " +
                  (first.readout.shown ? std::to_string(first.readout.column) + "," +
                                             std::to_string(first.readout.row)
                                       : "none") +
                  ")");
  return -1;
}

bool Run::await_later_generation(Readout readout, Pointer pointer) {
  return await_generation_from(now_.generation + 1, readout, pointer);
}

bool Run::await_generation_from(size_t first, Readout readout, Pointer pointer) {
  size_t found = 0;
  auto matches = [&](const Frame& f) {
    for (size_t k = first; k < first + 5000; ++k) {
      const Generation& g = generations_.at(k);
      // Most generations fail at the first cell's colour, before a render.
      if (decode(f, g.palette) != g.board) continue;
      if (compare(f, to_frame(render(g.board, readout), g.palette), pointer).count == 0) {
        found = k;
        return true;
      }
    }
    return false;
  };
  Frame last;
  if (poll(matches, &last)) {
    now_ = {found, generations_.at(found).board, readout};
    return true;
  }
  const Generation& next = generations_.at(first);
  report_miss(matches, last, to_frame(render(next.board, readout), next.palette), pointer,
              "later generation");
  return false;
}

bool Run::click(int px, int py, int button, std::chrono::milliseconds hold, Then then) {
  const int column = cell_of(px, kOriginX), row = cell_of(py, kOriginY);
  const Readout target{true, column, row};
  // Only a picture the press alone can make shows that it was handled.
  if (now_.readout == target && !sync()) return false;

  const std::vector<Picture> expected = after_press(now_, px, py, button);

  x_->move(px, py);
  if (hold == 0ms) {
    x_->click(button);
  } else {
    x_->button(button, true);
    std::this_thread::sleep_for(hold);  // how long the user holds it
    x_->button(button, false);
  }
  if (await(expected, {px, py}) < 0) {
    ADD_FAILURE() << "after button " << button << " at " << px << ", " << py;
    return false;
  }
  if (button == kLeft) {
    std::vector<Board> boards;
    for (const Picture& p : expected) boards.push_back(p.board);
    return sync(boards);
  }
  if (then == Then::stay) return true;
  park();
  // The pointer gone from where it pressed.
  return await(expected) >= 0;
}

Pointer Run::sync_place() const {
  // Two places below the board, one of them the resting corner.
  const Readout corner{true, cell_of(kParkX, kOriginX), cell_of(kParkY, kOriginY)};
  return now_.readout == corner ? Pointer{kParkX - kPitch, kParkY} : kParked;
}

bool Run::click_sync(const std::function<bool(const Readout&, Pointer)>& shows) {
  const Pointer at = sync_place();
  x_->move(at.x, at.y);
  x_->click(kMiddle);
  if (!shows({true, cell_of(at.x, kOriginX), cell_of(at.y, kOriginY)}, at)) return false;
  if (at == kParked) return true;
  // Once the sync click shows, nothing more is coming: the same picture, parked.
  park();
  return await({now_}) >= 0;
}

bool Run::sync(const std::vector<Board>& boards) {
  return click_sync([&](const Readout& readout, Pointer at) {
    std::vector<Picture> expected;
    for (const Board& b : boards) expected.push_back({now_.generation, b, readout});
    return await(expected, at) >= 0;
  });
}

bool Run::enter() {
  x_->tap(XK_Return);
  if (!platform().keeps_input_order()) {
    // No sync click can show that the key is done: the picture must show a
    // later generation, and one more may still come.
    return await_later_generation(now_.readout);
  }
  return click_sync(
      [&](const Readout& readout, Pointer at) { return await_later_generation(readout, at); });
}

void Run::expect_quick_escape_ends(const char* lost) {
  x_->tap(XK_Escape);
  const ExitResult e = program_->wait(kExitTimeout);
  ASSERT_TRUE(e.exited) << lost;
  EXPECT_EQ(e.status, 0);
}

bool Run::enter_alone() {
  x_->tap(XK_Return);
  if (!await_later_generation(now_.readout)) return false;
  if (!platform().keeps_input_order()) return true;
  // The key may still have been down for a pass or more when the picture
  // was read: the sync click's picture may show a later generation still.
  const size_t seen = now_.generation;
  return click_sync(
      [&](const Readout& readout, Pointer at) { return await_generation_from(seen, readout, at); });
}

}  // namespace e2e
