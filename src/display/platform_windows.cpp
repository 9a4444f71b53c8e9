// Windows. The window's icon is the program's resource named "allegro_icon"
// (see data/windows/lifetoy.rc), which the library loads by itself, and a
// blit reaches the window at once. The program declares itself aware of the
// system's scale (its manifest), so Windows reports the real DPI and leaves
// the window's pixels as they are.
#include <allegro.h>
#include <winalleg.h>

#include "display/platform.h"

namespace {
constexpr int BASE_DPI = 96;  // what Windows at 100 % reports
constexpr int MOST_SCALE = 8;
}  // namespace

void set_window_identity() {}

void push_to_display() {}

int desktop_scale(int width, int height) {
  HDC screen_dc = GetDC(nullptr);
  if (screen_dc == nullptr) return 1;
  const int dpi = GetDeviceCaps(screen_dc, LOGPIXELSY);
  ReleaseDC(nullptr, screen_dc);
  int scale = dpi / BASE_DPI;
  if (scale <= 1) return 1;
  if (scale > MOST_SCALE) scale = MOST_SCALE;
  RECT area{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0)) return 1;
  // The frame is the one the library's window gets, as it works it out when
  // the mode is set.
  const HWND window = win_get_window();
  const DWORD style = window != nullptr ? static_cast<DWORD>(GetWindowLong(window, GWL_STYLE))
                                        : WS_OVERLAPPEDWINDOW;
  for (; scale > 1; --scale) {
    RECT outer{0, 0, width * scale, height * scale};
    if (AdjustWindowRect(&outer, style, FALSE) &&
        outer.right - outer.left <= area.right - area.left &&
        outer.bottom - outer.top <= area.bottom - area.top) {
      break;
    }
  }
  return scale;
}
