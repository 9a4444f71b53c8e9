// Windows: the library's own input thread is woken by each event
// (DirectInput), and its pointer follows the system's, so there is nothing
// to do.
#include "input/platform.h"

void pump_input() {}

void follow_system_pointer() {}
