// What only the web build shows: a start-up failure as a visitor of the page
// meets it, in the page's message, with the program's exit status 1. The
// failure is injected into the real page by the browser driver
// (web/driver.js), before the page loads: the canvas gives no drawing
// context, as in a browser that cannot draw on it.
#include <filesystem>

#include "files.h"
#include "fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class WebStartupFailure : public OnDesktop {};

TEST_F(WebStartupFailure, NoCanvasContextShowsWhyAndEndsWithStatusOne) {
  const TempDir scratch;
  const fs::path printed = scratch.path / "stdout";
  const auto run = platform().start({{"LIFETOY_WEB_FAULT", "no-canvas-context"}}, printed.string());
  const ExitResult r = run->wait(platform().start_timeout());
  ASSERT_TRUE(r.exited) << "the page never said the program ended";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  // The driver prints the page's message as the page shows it.
  EXPECT_EQ(slurp(printed), "The browser cannot draw on the page's canvas\n");
}

}  // namespace
}  // namespace e2e
