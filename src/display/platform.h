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

// The factor the window is enlarged by on this desktop, in eighths
// (SCALE_EIGHTHS is 1x): the largest number of eighths at most the
// desktop's own scale (its DPI over 96) for which a window of that many
// eighths of width by height pixels, its frame included, fits the desktop's
// work area. SCALE_EIGHTHS where the desktop states no scale or no larger
// window would fit. Call after allegro_init(), before set_gfx_mode().
int desktop_scale(int width, int height);
