// Platforms other than X11: the library's own input thread is woken by each
// event (DirectInput on Windows), so there is nothing to do on the loop.
#include "input/platform.h"

void pump_input() {}
