// The input's platform seam: what the loop reads from the library's key[],
// mouse_b and pointer position, and the press latches, kept true to the
// user's own devices; and the loop's wait for input while nothing is held.
// Where the library's own thread already does it right, these do nothing.
#pragma once

// Brings the library's input state up to date on the main loop's own pass.
// Never blocks or sleeps; in a browser, where input arrives only while the
// page has its turn, it gives the browser that turn and returns at once
// after (well within a frame).
void pump_input();

// Waits until input reaches the library (on X11, anything on the X
// connection) or wake_loop() is called, and never longer; returns at once
// when wake_loop() was called since the last wait returned, so that no
// wake-up is lost. Call at the end of a pass that found nothing to do.
void wait_for_input();

// Ends the wait under way, or else the next one. Safe on any thread,
// including the library's input threads, from which the latches call it.
void wake_loop();

// Puts the library's pointer where the system pointer is now, makes it
// follow the system pointer's position from then on, and keeps the library
// from ever moving the system pointer. Call once the mouse is installed and
// the graphics mode set, before the pointer is shown.
void follow_system_pointer();
