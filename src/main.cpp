// The program shell: start-up, the main loop with its keyboard and mouse
// commands, and shutdown.
//
// Escape quits (status 0). Enter draws a new palette and board. Any mouse
// button prints the cell under the pointer at the top left; the left button
// then applies the rule around that cell and the right button makes it alive.
// Keys and buttons act on every pass they are down, so holding one repeats it;
// while none is, the loop waits for input and costs nothing meanwhile.
// A start-up failure shows one message and ends with status 1.

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "display/display.h"
#include "display/platform.h"
#include "input/input.h"
#include "input/platform.h"

namespace {

constexpr int EXIT_FAILURE_STATUS = 1;
constexpr char NO_LIBRARY_MESSAGE[] =
    "The Allegro library could not start (is there a display to open a window on?)";

[[noreturn]] void fail(const char* reason) {
  // Leaving graphics mode may rewrite the library's error text, which is often
  // the reason given here, so keep a copy first.
  char message[ALLEGRO_ERROR_SIZE];
  std::snprintf(message, sizeof message, "%s", reason);
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  // The text may come from the library: it is shown as it is, never as a format.
  allegro_message("%s", message);
  // Ends here, without the library's shutdown: leaving graphics mode above
  // released what it holds, and on Windows the shutdown, once the box is
  // dismissed, could wait for ever on the library's window thread, which the
  // box's closing had just woken (under Wine, about one failed start in ten).
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE_STATUS);
}

// The cell printed by the last button pass, which the next one erases.
struct MouseCommands {
  int column = 0;
  int row = 0;
};

void redraw(BITMAP* buffer) {
  scare_mouse();
  affiche(buffer);
  unscare_mouse();
}

void regenerate(PALETTE palette) {
  degrade_variable(palette);
  init();
}

// One pass's mouse handling: nothing unless a button is down. Returns
// whether one was.
bool run_mouse_commands(BITMAP* buffer, MouseCommands& state) {
  const MouseInput mouse = take_mouse();
  if (mouse.buttons == 0) return false;

  print_readout(buffer, state.column, state.row, COLOUR_BACKGROUND);
  const Point cell = cell_at(mouse.pointer.x, mouse.pointer.y, SCREEN_WIDTH, SCREEN_HEIGHT);
  state.column = cell.x;
  state.row = cell.y;
  print_readout(buffer, state.column, state.row, COLOUR_ALIVE);

  // The rule runs before the placement, so left and right together leave the
  // pointed cell alive.
  if (mouse.buttons & BUTTON_LEFT) {
    calcul(state.column, state.row);
    copie();
  }
  if (mouse.buttons & BUTTON_RIGHT) place(state.column, state.row);
  redraw(buffer);
  return true;
}

}  // namespace

int main() {
  // Initialise.
  set_window_identity();
  if (allegro_init() != 0) {
    // Without a display the library cannot start, and installing the keyboard
    // would then crash; its error text is often empty in that case.
    // With no system driver the message goes to standard output: end the line.
    allegro_message("%s\n", allegro_error[0] != '\0' ? allegro_error : NO_LIBRARY_MESSAGE);
    std::exit(EXIT_FAILURE_STATUS);
  }
  install_keyboard();
  install_mouse();
  install_input_latches();

  // On a scaled desktop the window is larger, by eighths, where it fits; if
  // a larger one cannot open, the plain size still may.
  int eighths = desktop_scale(SCREEN_WIDTH, SCREEN_HEIGHT);
  if (eighths > SCALE_EIGHTHS &&
      set_gfx_mode(GFX_AUTODETECT_WINDOWED, presented_size(SCREEN_WIDTH, eighths),
                   presented_size(SCREEN_HEIGHT, eighths), 0, 0) != 0) {
    eighths = SCALE_EIGHTHS;
  }
  if (eighths == SCALE_EIGHTHS &&
      set_gfx_mode(GFX_AUTODETECT_WINDOWED, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0) != 0) {
    fail(allegro_error);
  }
  follow_system_pointer();
  BITMAP* buffer = create_bitmap(SCREEN_WIDTH, SCREEN_HEIGHT);
  if (buffer == nullptr || !set_presentation_scale(eighths)) fail("create_bitmap");
  set_pointer_scale(eighths);
  clear_to_color(buffer, COLOUR_BACKGROUND);

  PALETTE palette;
  regenerate(palette);
  affiche(buffer);  // the pointer is not shown yet, so nothing to hide
  show_mouse(screen);

  // Loop: a pass after another while a key or a button is down, as fast as
  // the machine goes; otherwise a wait until input comes.
  MouseCommands mouse;
  for (;;) {
    pump_input();
    if (take_escape()) break;
    const bool entered = take_enter();
    if (entered) {
      regenerate(palette);
      redraw(buffer);
    }
    const bool clicked = run_mouse_commands(buffer, mouse);
    // A pass that found nothing down changed nothing, and neither would the
    // next one before some input reaches the library.
    if (!entered && !clicked) wait_for_input();
  }

  // Shut down: the library's exit handler, registered by allegro_init(),
  // restores the display and releases the input devices.
  std::exit(0);
}
END_OF_MAIN()
