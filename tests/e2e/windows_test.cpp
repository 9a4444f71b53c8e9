// What only the Windows build shows: a start-up failure as a Windows user
// meets it, in a message box. Wine's "msgbox" trace gives the text the box
// shows; the box is dismissed as a user does, with Enter.
#include <X11/keysym.h>

#include <filesystem>

#include "files.h"
#include "fixture.h"
#include "png.h"
#include "wine.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Runs Windows program `argv` in the tests' prefix; true when it ended with
// exit code 0.
testing::AssertionResult windows_program(const std::vector<std::string>& argv) {
  const auto p = start_windows_program(argv, platform().environment());
  const ExitResult r = p->wait(platform().start_timeout());
  if (!r.exited) return testing::AssertionFailure() << argv.at(0) << " did not end";
  if (r.signal != 0) {
    return testing::AssertionFailure() << argv.at(0) << " was killed by signal " << r.signal;
  }
  if (r.status != 0) {
    return testing::AssertionFailure() << argv.at(0) << " ended with status " << r.status;
  }
  return testing::AssertionSuccess();
}

// A desktop smaller than the window: the library cannot give its window an
// 800 x 600 inside, so no graphics mode can be set. Wine gives a program a
// desktop of its own by the program's file name: a copy of the program
// under a name of its own gets the small one, and the others keep theirs.
class WindowsStartupFailure : public OnDesktop {};

TEST_F(WindowsStartupFailure, NoRoomForTheWindowShowsWhyAndEndsWithStatusOne) {
  const TempDir scratch;
  const fs::path trace = scratch.path / "wine.log";
  const std::string name = "lifetoy-small-desktop.exe";
  const fs::path program = scratch.path / name;
  fs::copy_file(windows_exe(), program);
  constexpr int kSmallWidth = 640, kSmallHeight = 480;
  ASSERT_TRUE(
      windows_program({"reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\" + name + "\\Explorer",
                       "/v", "Desktop", "/d", "Small", "/f"}));
  ASSERT_TRUE(windows_program(
      {"reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Small", "/d",
       std::to_string(kSmallWidth) + "x" + std::to_string(kSmallHeight), "/f"}));
  Environment traced = platform().environment();
  traced["WINEDEBUG"] = "-all,+msgbox";
  traced["SLOW_EXIT_PROGRAMS"] += ":" + name;  // the copy ends slowly too
  const auto run = start_windows_program({program.string()}, traced, "/dev/null", trace.string());

  // The box's text is traced as the box opens: from then on, Enter on the
  // small desktop, where the box is the window in front, dismisses it.
  std::optional<std::string> text;
  std::string log;
  const Waited opened = wait_until(
      [&] {
        return (text = value_after(log = slurp(trace), "trace:msgbox:MSGBOX_OnInit L\"", '"'))
            .has_value();
      },
      platform().start_timeout(), 20ms);
  ASSERT_TRUE(opened) << "no message box opened; Wine said:\n" << log;
  EXPECT_EQ(*text, "Resolution not supported");

  // The small desktop shares the screen with the tests' own, which may lie
  // above it: it is brought to the front and given the keyboard, as a click
  // on it would, before every Enter.
  XClient x(server().name());
  ASSERT_TRUE(x.find_window(kSmallWidth, kSmallHeight, platform().start_timeout()))
      << "the small desktop never showed";
  x.move(kSmallWidth / 2, kSmallHeight / 2);
  ExitResult r;
  const auto dismissed = [&] {
    if ((r = run->wait(100ms)).exited) return true;
    x.focus();
    x.tap(XK_Return);
    return false;
  };
  if (!wait_until(dismissed, platform().start_timeout(), 0ms)) {
    const std::string shot = evidence_path("message-box");
    write_png(x.grab_screen(), shot);
    FAIL() << "the message box, open after " << opened.took.count()
           << " ms, was never dismissed; the screen: " << shot;
  }
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  // The next test on this desktop must not find the small one in front.
  EXPECT_TRUE(wait_until([&] { return x.window_gone(); }, platform().start_timeout(), 20ms))
      << "the small desktop stayed";
}

}  // namespace
}  // namespace e2e
