// The web: the browser hands its input events to the library only while the
// program has given it its turn. A pass yields first, returning as soon as
// the browser has handled what was waiting (events, timers, a due frame);
// a pass that found nothing to do ends in a wait that the page's next input
// event ends, in that event's own turn. Everything runs on the page's one
// thread, and a press is latched only while the program yields or waits,
// so a press can never come between a pass's look and its wait: there is
// nothing to wake. A browser never moves the user's pointer and the library
// only follows it, so there is nothing to set up for the pointer.
#include <weballeg.h>

#include "input/platform.h"

namespace {

// The wait has just given the browser its turn, and the event that ended
// it is in the library's state: the pass after it need not yield again.
bool just_waited = false;

}  // namespace

void pump_input() {
  if (just_waited) {
    just_waited = false;
    return;
  }
  allegro_web_yield();
}

void wait_for_input() {
  allegro_web_wait();
  just_waited = true;
}

void wake_loop() {}

void follow_system_pointer() {}
