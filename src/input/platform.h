// The input's platform seam: what the loop reads from the library's key[],
// mouse_b and pointer position, and the press latches, kept true to the
// user's own devices. Where the library's own thread already does it right,
// these do nothing.
#pragma once

// Brings the library's input state up to date on the main loop's own pass.
// Never blocks or sleeps.
void pump_input();

// Makes the library's pointer follow the system pointer's position from now
// on, and keeps the library from ever moving the system pointer. Call once
// the mouse is installed and the graphics mode set.
void follow_system_pointer();
