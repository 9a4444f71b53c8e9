// What only the X11 build shows: the window as the desktop sees it, the
// library's handling of a close request, and the start-up failures, which
// are injected into the real program by preloading a failing library call.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "files.h"
#include "fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ the window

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
  // The request goes to the program before the sync click does.
  EXPECT_TRUE(sync()) << "the close request changed the picture";
  EXPECT_TRUE(program_->running());
}

// ------------------------------------------------------------ start-up failures

class StartupFailure : public OnDesktop {
 protected:
  // Runs the program with `env` and a stand-in xmessage that records its
  // arguments, one per line; returns how it ended.
  ExitResult run(Environment env) {
    const fs::path xmessage = dir_.path / "xmessage";
    std::ofstream(xmessage) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                            << (dir_.path / "shown").string() << "'\n";
    fs::permissions(xmessage, fs::perms::owner_all);
    env["PATH"] = dir_.path.string() + ":" + std::getenv("PATH");
    // A sanitizer runtime in the program must not object to the preload.
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    const auto p = platform().start(env, (dir_.path / "stdout").string());
    return p->wait(platform().start_timeout());
  }
  std::string shown() { return slurp(dir_.path / "shown"); }
  std::string printed() { return slurp(dir_.path / "stdout"); }
  TempDir dir_;
};

TEST_F(StartupFailure, NoGraphicsModeShowsTheLibraryTextUnchanged) {
  const ExitResult r = run({{"LD_PRELOAD", FAIL_GFX_MODE_SO}});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(shown().find("\nNo %s mode at %d x %d (%n%%)\n"), std::string::npos) << shown();
}

TEST_F(StartupFailure, NoBackBufferShowsCreateBitmap) {
  const ExitResult r = run({{"LD_PRELOAD", FAIL_CREATE_BITMAP_SO}});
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
