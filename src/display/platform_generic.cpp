// Platforms other than X11. On Windows the window's icon is the program's
// resource named "allegro_icon" (see data/windows/lifetoy.rc), which the
// library loads by itself, and a blit reaches the window at once.
#include "display/platform.h"

void set_window_identity() {}

void push_to_display() {}
