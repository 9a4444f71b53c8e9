// The input's platform seam: bringing the library's key[], mouse_b, pointer
// position and the press latches up to date on the main loop's own pass.
// Never blocks or sleeps; where the library's own thread already delivers
// input at once, it does nothing.
#pragma once

void pump_input();
