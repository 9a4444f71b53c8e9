// The web: the page is the window. Its title is the page's own and the
// library paints the canvas at the browser's next frame once the program
// yields, so there is nothing to name or push. The library's web graphics
// driver shows the picture enlarged on the canvas, by the eighths of a
// device pixel that fit the page's room, so the program never enlarges it.
#include "display/display.h"
#include "display/platform.h"

void set_window_identity() {}

void push_to_display() {}

int desktop_scale(int, int) { return SCALE_EIGHTHS; }
