// Every end-to-end test program: runs its tests, or brings up or takes down
// the desktop its suite shares (desktop.h).
#include <gtest/gtest.h>

#include <string_view>

#include "desktop.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--bring-up-desktop") {
    return e2e::bring_up_desktop();
  }
  if (argc == 2 && std::string_view(argv[1]) == "--take-down-desktop") {
    return e2e::take_down_desktop();
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
