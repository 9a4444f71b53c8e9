// The display's platform seam: the little a window needs beyond the
// library's portable calls. Each platform's file provides every function;
// where there is nothing to do they do nothing.
#pragma once

// Gives the window the program's own name, class and icon, so that the
// desktop ties it to the program's menu entry. Call before allegro_init().
void set_window_identity();

// Sends a finished picture to the display now, rather than whenever the
// library next flushes its connection.
void push_to_display();

// The whole number the window is enlarged by on this desktop: the largest k
// at most the desktop's own scale (its DPI over 96) for which a window of
// k * width by k * height pixels, its frame included, fits the desktop's
// work area. 1 where the desktop states no scale or the window would not
// fit. Call after allegro_init(), before set_gfx_mode().
int desktop_scale(int width, int height);
