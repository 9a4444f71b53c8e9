// Starts the program in a private X server, waits for its first picture and
// writes it as a PNG: screenshot PROGRAM OUTPUT.png [X Y]
// Fails unless the picture shows a whole board.
// With X Y, the pointer rests there (window coordinates) when the picture is
// taken; by default it rests in the bottom-right corner.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "xsession.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s PROGRAM OUTPUT.png [X Y]\n", argv[0]);
    return 2;
  }
  try {
    e2e::XServer server(1024, 768);
    e2e::Process program({argv[1]}, {{"DISPLAY", server.name()}});
    e2e::XClient x(server.name());
    if (!x.find_window(800, 600, std::chrono::seconds(10))) {
      std::fprintf(stderr, "no window appeared\n");
      return 1;
    }
    const int px = argc == 5 ? std::atoi(argv[3]) : 799;
    const int py = argc == 5 ? std::atoi(argv[4]) : 599;
    x.wait_stable();
    if (!x.settle_pointer(px, py, 16)) std::fprintf(stderr, "the pointer did not settle\n");
    const e2e::Frame f = x.wait_stable();
    const bool board = e2e::shows_whole_board([&](int px, int py) { return f.at(px, py); });
    if (!board) std::fprintf(stderr, "the picture shows no board\n");
    if (!e2e::write_png(f, argv[2])) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    if (!board) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
