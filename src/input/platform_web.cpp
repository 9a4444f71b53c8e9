// The web: the browser hands its input events to the library only while the
// program has given it its turn, and the loop never waits by itself, so every
// pass yields here. The yield returns as soon as the browser has handled what
// was waiting (events, timers, a due frame), thousands of times a second. A
// browser never moves the user's pointer and the library only follows it, so
// there is nothing to set up for the pointer.
#include <weballeg.h>

#include "input/platform.h"

void pump_input() { allegro_web_yield(); }

void follow_system_pointer() {}
