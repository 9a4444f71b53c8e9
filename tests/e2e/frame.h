// Pictures as the tests hold them, with no X in them: a picture read off the
// screen (Frame), and where a window's picture lies inside a bigger picture
// that shows it, perhaps scaled (Area). What the window must show
// (model.h), the X client (xclient.h) and the PNG writer (png.h) share them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace e2e {

// A picture read off the screen as 0xRRGGBB values, row by row: the
// program's 800 x 600 window, an area of the screen or the whole screen.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const Frame&) const = default;
};

// A window's picture inside a bigger one (the screen, or the picture of a
// window that holds it), shown at `scale`, as a compositor shows an X11
// window on a scaled screen: its corner there, and its size in its own
// pixels. Where the program enlarges its own picture (`blocks`), window
// pixel p is shown by the bigger picture's pixels from first(p) to
// first(p + 1) - 1: the pixels X whose floor(X / scale) is p.
struct Area {
  int x = 0, y = 0;
  int width = 0, height = 0;
  double scale = 1;
  bool blocks = false;

  // The bigger picture's pixels that `pixels` window pixels span.
  int span(int pixels) const { return static_cast<int>(std::ceil(pixels * scale)); }
  // The bigger picture's pixel, from the area's corner, at the middle of
  // window pixel `pixel`.
  int middle(int pixel) const { return static_cast<int>(std::floor((pixel + 0.5) * scale)); }
  // The first of the bigger picture's pixels, from the area's corner, that
  // show window pixel `pixel`.
  int first(int pixel) const { return static_cast<int>(std::ceil(pixel * scale)); }
  // Whether the area lies wholly inside `outer`, whose corner is (0, 0).
  bool inside(const Frame& outer) const {
    return x >= 0 && y >= 0 && x + span(width) <= outer.width && y + span(height) <= outer.height;
  }
  // Window pixel (px, py) as `outer` shows it: the pixel at its middle, or
  // the first of its block.
  std::uint32_t at(const Frame& outer, int px, int py) const {
    if (blocks) return outer.at(x + first(px), y + first(py));
    return outer.at(x + middle(px), y + middle(py));
  }
};

}  // namespace e2e
