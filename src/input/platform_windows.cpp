// Windows: the library's own input thread is woken by each event
// (DirectInput), and its pointer follows the system's, so there is nothing
// to pump. While nothing is held the main thread sleeps on an event object,
// which the latches set from the library's input thread.
#include <windows.h>

#include "input/platform.h"

namespace {

// Auto-reset: set by any number of presses while nobody waits, it stays set
// until a wait takes it, which clears it as it returns. Made as the program
// starts, before any thread of the library's, as on X11.
const HANDLE wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);

}  // namespace

void pump_input() {}

void wait_for_input() {
  // Without the event (no handle to be had) the loop runs on, as it would
  // with a button held.
  if (wake_event != nullptr) WaitForSingleObject(wake_event, INFINITE);
}

void wake_loop() {
  if (wake_event != nullptr) SetEvent(wake_event);
}

void follow_system_pointer() {}
