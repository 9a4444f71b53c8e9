// The real program in a private X server, driven by XTest input and checked
// on the pixels that reach its window.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "model.h"
#include "xsession.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kLeft = 1, kMiddle = 2, kRight = 3;  // X button numbers
constexpr auto kStartTimeout = 10s;
constexpr auto kExitTimeout = 5s;
// How long a picture must stay the same before a test trusts that nothing
// more is coming after an input that should not change it.
constexpr auto kNoChangeGrace = 400ms;

XServer* server = nullptr;

class Server : public testing::Environment {
 public:
  void SetUp() override { server = new XServer(1024, 768); }
  void TearDown() override { delete server; }
};
const auto* const kServer = testing::AddGlobalTestEnvironment(new Server);

// A scratch directory, gone with the object.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "lifetoy-e2e-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Run : public testing::Test {
 protected:
  // Starts the program and waits for its first picture, pointer parked.
  void start() {
    program_ =
        std::make_unique<Process>(std::vector<std::string>{LIFETOY_PROGRAM},
                                  std::map<std::string, std::string>{{"DISPLAY", server->name()}});
    x_ = std::make_unique<XClient>(server->name());
    ASSERT_TRUE(x_->find_window(kWidth, kHeight, kStartTimeout)) << "no window";
    x_->wait_stable();
    ASSERT_TRUE(x_->settle_pointer(kParkX, kParkY, kParkBox))
        << "the library never followed the pointer";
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
bool reached_by_rule(Board before, const Board& after, int x, int y) {
  for (int k = 1; k <= 64; ++k) {
    before = apply_rule(before, x, y);
    if (before == after) return true;
  }
  return false;
}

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

// The program's icon as its XPM gives it: size, then 0xRRGGBB per pixel, with
// transparent pixels (whatever the pixmap holds there) as kTransparent.
#include "icons/lifetoy.xpm"
constexpr std::uint32_t kTransparent = 0xFF000000u;
std::tuple<int, int, std::vector<std::uint32_t>> program_icon() {
  std::istringstream header(lifetoy_xpm[0]);
  int w = 0, h = 0, colours = 0, chars = 0;
  header >> w >> h >> colours >> chars;
  std::map<std::string, std::uint32_t> colour;
  for (int i = 1; i <= colours; ++i) {
    const std::string line = lifetoy_xpm[i];
    const std::string value = line.substr(line.rfind(' ') + 1);
    colour[line.substr(0, static_cast<size_t>(chars))] =
        value == "None" ? kTransparent
                        : static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16));
  }
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    const std::string row = lifetoy_xpm[1 + colours + y];
    for (int x = 0; x < w; ++x)
      pixels.push_back(
          colour.at(row.substr(static_cast<size_t>(x * chars), static_cast<size_t>(chars))));
  }
  return {w, h, pixels};
}

TEST_F(Run, WindowCarriesTheProgramsClassAndIcon) {
  start();
  const XClient::Identity id = x_->identity();
  // The desktop entry's StartupWMClass names this class.
  EXPECT_EQ(id.instance, "lifetoy");
  EXPECT_EQ(id.class_name, "Lifetoy");
  const auto [w, h, icon] = program_icon();
  ASSERT_EQ(id.icon_width, w) << "the window offers no icon of the program's size";
  ASSERT_EQ(id.icon_height, h);
  int differ = 0;
  for (size_t i = 0; i < icon.size(); ++i) {
    differ += icon[i] != kTransparent && icon[i] != id.icon[i];
  }
  EXPECT_EQ(differ, 0) << "the window's icon is not the program's";
}

TEST_F(Run, WindowCloseRequestIsLeftToTheLibraryWhichIgnoresIt) {
  start();
  x_->request_close();
  std::this_thread::sleep_for(kNoChangeGrace);
  EXPECT_TRUE(program_->running());
  EXPECT_EQ(compare(x_->grab(), frame_).count, 0);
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
    ASSERT_TRUE(ok) << "step " << step << " (action " << action << " at " << px << ", " << py
                    << ") left a picture that is no board picture";
  }
}

// ------------------------------------------------------------ start-up failures

class StartupFailure : public testing::Test {
 protected:
  // Runs the program with `env` and a stand-in xmessage that records its
  // arguments, one per line; returns how it ended.
  ExitResult run(std::map<std::string, std::string> env) {
    const fs::path xmessage = dir_.path / "xmessage";
    std::ofstream(xmessage) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                            << (dir_.path / "shown").string() << "'\n";
    fs::permissions(xmessage, fs::perms::owner_all);
    env["PATH"] = dir_.path.string() + ":" + std::getenv("PATH");
    // A sanitizer runtime in the program must not object to the preload.
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    Process p({LIFETOY_PROGRAM}, env, (dir_.path / "stdout").string());
    return p.wait(kStartTimeout);
  }
  std::string shown() { return slurp(dir_.path / "shown"); }
  std::string printed() { return slurp(dir_.path / "stdout"); }
  TempDir dir_;
};

TEST_F(StartupFailure, NoGraphicsModeShowsTheLibraryTextUnchanged) {
  const ExitResult r = run({{"DISPLAY", server->name()}, {"LD_PRELOAD", FAIL_GFX_MODE_SO}});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(shown().find("\nNo %s mode at %d x %d (%n%%)\n"), std::string::npos) << shown();
}

TEST_F(StartupFailure, NoBackBufferShowsCreateBitmap) {
  const ExitResult r = run({{"DISPLAY", server->name()}, {"LD_PRELOAD", FAIL_CREATE_BITMAP_SO}});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(shown().find("\ncreate_bitmap\n"), std::string::npos) << shown();
}

TEST_F(StartupFailure, NoDisplayGivesAMessageNotACrash) {
  const ExitResult r = run({{"DISPLAY", ""}});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE((shown() + printed()).find("could not start"), std::string::npos)
      << "shown: " << shown() << "printed: " << printed();
}

}  // namespace
}  // namespace e2e
