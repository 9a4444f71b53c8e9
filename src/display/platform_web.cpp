// The web: the page is the window. Its title is the page's own and the
// library paints the canvas at the browser's next frame once the program
// yields, so there is nothing to name or push. The page scales the canvas
// itself, by whole device pixels per picture pixel, so the picture is never
// enlarged here.
#include "display/display.h"
#include "display/platform.h"

void set_window_identity() {}

void push_to_display() {}

int desktop_scale(int, int) { return SCALE_EIGHTHS; }
