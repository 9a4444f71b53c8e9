#include "fixture.h"

#include <cstdio>

namespace e2e {
namespace {

XServer* the_server = nullptr;
Platform* the_platform = nullptr;

class Session : public testing::Environment {
 public:
  void SetUp() override {
    the_server = new XServer(static_cast<int>(kServerWidth * screen_scale()),
                             static_cast<int>(kServerHeight * screen_scale()));
    const auto begin = Clock::now();
    the_platform = make_platform(*the_server).release();
    // What a desktop or compositor costs before the first program starts.
    std::printf(
        "platform ready in %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count()));
  }
  void TearDown() override {
    delete the_platform;
    delete the_server;
  }
};
const auto* const kSession = testing::AddGlobalTestEnvironment(new Session);

}  // namespace

XServer& server() { return *the_server; }
const Platform& platform() { return *the_platform; }

bool reached_by_rule(Board before, const Board& after, int x, int y) {
  for (int k = 1; k <= 64; ++k) {
    before = apply_rule(before, x, y);
    if (before == after) return true;
  }
  return false;
}

}  // namespace e2e
