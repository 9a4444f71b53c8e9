// Windows. The window's icon is the program's resource named "allegro_icon"
// (see data/windows/lifetoy.rc), which the library loads by itself, and a
// blit reaches the window at once. The program declares itself aware of the
// system's scale (its manifest), so Windows reports the real DPI and leaves
// the window's pixels as they are.
#include <allegro.h>
#include <winalleg.h>

#include "display/display.h"
#include "display/platform.h"

namespace {
constexpr int BASE_DPI = 96;  // what Windows at 100 % reports
constexpr int MOST_SCALE = 8;
}  // namespace

void set_window_identity() {}

void push_to_display() {}

int desktop_scale(int width, int height) {
  HDC screen_dc = GetDC(nullptr);
  if (screen_dc == nullptr) return SCALE_EIGHTHS;
  const int dpi = GetDeviceCaps(screen_dc, LOGPIXELSY);
  ReleaseDC(nullptr, screen_dc);
  // Rounded down to an eighth; Windows' own scales (120, 144, 168 DPI...)
  // are all whole eighths of 96.
  int eighths = dpi * SCALE_EIGHTHS / BASE_DPI;
  if (eighths <= SCALE_EIGHTHS) return SCALE_EIGHTHS;
  if (eighths > MOST_SCALE * SCALE_EIGHTHS) eighths = MOST_SCALE * SCALE_EIGHTHS;
  RECT area{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0)) return SCALE_EIGHTHS;
  // The frame is the one the library's window gets, as it works it out when
  // the mode is set.
  const HWND window = win_get_window();
  const DWORD style = window != nullptr ? static_cast<DWORD>(GetWindowLong(window, GWL_STYLE))
                                        : WS_OVERLAPPEDWINDOW;
  for (; eighths > SCALE_EIGHTHS; --eighths) {
    RECT outer{0, 0, presented_size(width, eighths), presented_size(height, eighths)};
    if (AdjustWindowRect(&outer, style, FALSE) &&
        outer.right - outer.left <= area.right - area.left &&
        outer.bottom - outer.top <= area.bottom - area.top) {
      break;
    }
  }
  return eighths;
}
