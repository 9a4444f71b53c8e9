// Starts the program in a private X server, waits for its first picture and
// writes it as a PNG: screenshot PROGRAM OUTPUT.png [X Y]
// Fails unless the picture is the program's first one, exactly.
// With X Y, the pointer rests there (window coordinates) when the picture is
// taken; by default it rests in the bottom-right corner.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "model.h"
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
    const int px = argc == 5 ? std::atoi(argv[3]) : e2e::kParkX;
    const int py = argc == 5 ? std::atoi(argv[4]) : e2e::kParkY;
    x.move(px, py);
    // The first picture as the model draws it, with the library's pointer
    // there too unless it rests in the corner, where little of it shows.
    e2e::Generations generations;
    const e2e::Generation& first = generations.at(0);
    const e2e::Frame expected = e2e::to_frame(e2e::render(first.board, {}), first.palette);
    const bool corner = e2e::Pointer{px, py} == e2e::Pointer{};
    e2e::Frame f;
    bool board = false;
    const auto deadline = e2e::Clock::now() + std::chrono::seconds(15);
    while (!board && e2e::Clock::now() < deadline) {
      f = x.grab();
      board = e2e::compare(f, expected, {px, py}).count == 0 &&
              (corner || e2e::compare(f, expected).count > 0);
    }
    if (!board) std::fprintf(stderr, "the first picture never showed\n");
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
