// The display's platform seam: the little a window needs beyond the
// library's portable calls. Each platform's file provides both functions;
// where there is nothing to do they do nothing.
#pragma once

// Gives the window the program's own name, class and icon, so that the
// desktop ties it to the program's menu entry. Call before allegro_init().
void set_window_identity();

// Sends a finished picture to the display now, rather than whenever the
// library next flushes its connection.
void push_to_display();
