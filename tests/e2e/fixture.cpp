#include "fixture.h"

namespace e2e {
namespace {

XServer* the_server = nullptr;
WineDesktop* the_desktop = nullptr;

class Session : public testing::Environment {
 public:
  void SetUp() override {
    the_server = new XServer(kServerWidth, kServerHeight);
#if LIFETOY_UNDER_WINE
    the_desktop =
        new WineDesktop(LIFETOY_WINEPREFIX, the_server->name(), kServerWidth, kServerHeight);
#endif
  }
  void TearDown() override {
    delete the_desktop;
    delete the_server;
  }
};
const auto* const kSession = testing::AddGlobalTestEnvironment(new Session);

}  // namespace

XServer& server() { return *the_server; }

std::vector<std::string> program_command() {
  if (kUnderWine) return {"/usr/bin/wine", LIFETOY_PROGRAM};
  return {LIFETOY_PROGRAM};
}

std::map<std::string, std::string> program_environment() {
  if (kUnderWine) return the_desktop->environment();
  return {{"DISPLAY", the_server->name()}};
}

bool reached_by_rule(Board before, const Board& after, int x, int y) {
  for (int k = 1; k <= 64; ++k) {
    before = apply_rule(before, x, y);
    if (before == after) return true;
  }
  return false;
}

}  // namespace e2e
