// Platforms other than X11: the library's own input thread is woken by each
// event (DirectInput on Windows), and its pointer follows the system's, so
// there is nothing to do.
#include "input/platform.h"

void pump_input() {}

void follow_system_pointer() {}
