// The input's platform seam: what the loop reads from the library's key[],
// mouse_b and pointer position, and the press latches, kept true to the
// user's own devices. Where the library's own thread already does it right,
// these do nothing.
#pragma once

// Brings the library's input state up to date on the main loop's own pass.
// Never blocks or sleeps; in a browser, where input arrives only while the
// page has its turn, it gives the browser that turn and returns at once
// after (well within a frame).
void pump_input();

// Puts the library's pointer where the system pointer is now, makes it
// follow the system pointer's position from then on, and keeps the library
// from ever moving the system pointer. Call once the mouse is installed and
// the graphics mode set, before the pointer is shown.
void follow_system_pointer();
