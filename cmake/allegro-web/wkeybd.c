/* The web keyboard driver: the canvas's key events, each handed to the
 * library's own input code (_handle_key_press, _handle_key_release) as it
 * comes, so that key[], the key buffer and keyboard_lowlevel_callback see
 * it as they see a key from X11.
 *
 * Keys are told apart by KeyboardEvent.code, the key's place on the
 * keyboard whatever its layout, as Allegro's scancodes are: the main Enter
 * is KEY_ENTER and the keypad's KEY_ENTER_PAD. The browser repeats a held
 * key itself, so the library's repeat timer is not used. When the canvas
 * loses the keyboard every key still down is released, as the X11 driver
 * does when its window loses focus.
 */
#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "wintern.h"

static int web_key_init(void);
static void web_key_exit(void);

static KEYBOARD_DRIVER keyboard_web = {
    KEYBOARD_WEB, empty_string, empty_string, "Web keyboard",
    FALSE,                            /* autorepeat: the browser repeats */
    web_key_init, web_key_exit, NULL, /* poll */
    NULL,                             /* set_leds: a page cannot */
    NULL,                             /* set_rate */
    NULL,                             /* wait_for_input */
    NULL,                             /* stop_waiting_for_input */
    NULL,                             /* scancode_to_ascii */
    NULL                              /* scancode_to_name */
};

_DRIVER_INFO _web_keyboard_driver_list[] = {{KEYBOARD_WEB, &keyboard_web, TRUE}, {0, NULL, 0}};

static const struct {
  const char* code;
  int scancode;
} keys[] = {{"KeyA", KEY_A},
            {"KeyB", KEY_B},
            {"KeyC", KEY_C},
            {"KeyD", KEY_D},
            {"KeyE", KEY_E},
            {"KeyF", KEY_F},
            {"KeyG", KEY_G},
            {"KeyH", KEY_H},
            {"KeyI", KEY_I},
            {"KeyJ", KEY_J},
            {"KeyK", KEY_K},
            {"KeyL", KEY_L},
            {"KeyM", KEY_M},
            {"KeyN", KEY_N},
            {"KeyO", KEY_O},
            {"KeyP", KEY_P},
            {"KeyQ", KEY_Q},
            {"KeyR", KEY_R},
            {"KeyS", KEY_S},
            {"KeyT", KEY_T},
            {"KeyU", KEY_U},
            {"KeyV", KEY_V},
            {"KeyW", KEY_W},
            {"KeyX", KEY_X},
            {"KeyY", KEY_Y},
            {"KeyZ", KEY_Z},
            {"Digit0", KEY_0},
            {"Digit1", KEY_1},
            {"Digit2", KEY_2},
            {"Digit3", KEY_3},
            {"Digit4", KEY_4},
            {"Digit5", KEY_5},
            {"Digit6", KEY_6},
            {"Digit7", KEY_7},
            {"Digit8", KEY_8},
            {"Digit9", KEY_9},
            {"Numpad0", KEY_0_PAD},
            {"Numpad1", KEY_1_PAD},
            {"Numpad2", KEY_2_PAD},
            {"Numpad3", KEY_3_PAD},
            {"Numpad4", KEY_4_PAD},
            {"Numpad5", KEY_5_PAD},
            {"Numpad6", KEY_6_PAD},
            {"Numpad7", KEY_7_PAD},
            {"Numpad8", KEY_8_PAD},
            {"Numpad9", KEY_9_PAD},
            {"F1", KEY_F1},
            {"F2", KEY_F2},
            {"F3", KEY_F3},
            {"F4", KEY_F4},
            {"F5", KEY_F5},
            {"F6", KEY_F6},
            {"F7", KEY_F7},
            {"F8", KEY_F8},
            {"F9", KEY_F9},
            {"F10", KEY_F10},
            {"F11", KEY_F11},
            {"F12", KEY_F12},
            {"Escape", KEY_ESC},
            {"Backquote", KEY_TILDE},
            {"Minus", KEY_MINUS},
            {"Equal", KEY_EQUALS},
            {"Backspace", KEY_BACKSPACE},
            {"Tab", KEY_TAB},
            {"BracketLeft", KEY_OPENBRACE},
            {"BracketRight", KEY_CLOSEBRACE},
            {"Enter", KEY_ENTER},
            {"Semicolon", KEY_COLON},
            {"Quote", KEY_QUOTE},
            {"Backslash", KEY_BACKSLASH},
            {"IntlBackslash", KEY_BACKSLASH2},
            {"Comma", KEY_COMMA},
            {"Period", KEY_STOP},
            {"Slash", KEY_SLASH},
            {"Space", KEY_SPACE},
            {"Insert", KEY_INSERT},
            {"Delete", KEY_DEL},
            {"Home", KEY_HOME},
            {"End", KEY_END},
            {"PageUp", KEY_PGUP},
            {"PageDown", KEY_PGDN},
            {"ArrowLeft", KEY_LEFT},
            {"ArrowRight", KEY_RIGHT},
            {"ArrowUp", KEY_UP},
            {"ArrowDown", KEY_DOWN},
            {"NumpadDivide", KEY_SLASH_PAD},
            {"NumpadMultiply", KEY_ASTERISK},
            {"NumpadSubtract", KEY_MINUS_PAD},
            {"NumpadAdd", KEY_PLUS_PAD},
            {"NumpadDecimal", KEY_DEL_PAD},
            {"NumpadEnter", KEY_ENTER_PAD},
            {"NumpadEqual", KEY_EQUALS_PAD},
            {"PrintScreen", KEY_PRTSCR},
            {"Pause", KEY_PAUSE},
            {"IntlRo", KEY_ABNT_C1},
            {"IntlYen", KEY_YEN},
            {"KanaMode", KEY_KANA},
            {"Convert", KEY_CONVERT},
            {"NonConvert", KEY_NOCONVERT},
            {"ShiftLeft", KEY_LSHIFT},
            {"ShiftRight", KEY_RSHIFT},
            {"ControlLeft", KEY_LCONTROL},
            {"ControlRight", KEY_RCONTROL},
            {"AltLeft", KEY_ALT},
            {"AltRight", KEY_ALTGR},
            {"MetaLeft", KEY_LWIN},
            {"MetaRight", KEY_RWIN},
            {"OSLeft", KEY_LWIN}, /* older browsers' names of the same keys */
            {"OSRight", KEY_RWIN},
            {"ContextMenu", KEY_MENU},
            {"ScrollLock", KEY_SCRLOCK},
            {"NumLock", KEY_NUMLOCK},
            {"CapsLock", KEY_CAPSLOCK}};

static int installed;

static int web_key_init(void) {
  size_t i;

  for (i = 0; i < sizeof keys / sizeof keys[0]; i++)
    allegro_web_keyboard_map(keys[i].code, keys[i].scancode);
  allegro_web_keyboard_listen(1);
  installed = TRUE;
  return 0;
}

static void web_key_exit(void) {
  allegro_web_keyboard_listen(0);
  installed = FALSE;
}

static int shifts_of(int modifiers) {
  int shifts = 0;

  if (modifiers & WEB_MOD_SHIFT) shifts |= KB_SHIFT_FLAG;
  if (modifiers & WEB_MOD_CTRL) shifts |= KB_CTRL_FLAG;
  if (modifiers & WEB_MOD_ALT) shifts |= KB_ALT_FLAG;
  if (modifiers & WEB_MOD_META) shifts |= KB_LWIN_FLAG;
  if (modifiers & WEB_MOD_CAPSLOCK) shifts |= KB_CAPSLOCK_FLAG;
  if (modifiers & WEB_MOD_NUMLOCK) shifts |= KB_NUMLOCK_FLAG;
  if (modifiers & WEB_MOD_SCROLLLOCK) shifts |= KB_SCROLOCK_FLAG;
  return shifts;
}

/* scancode: KEY_*, or 0 for a key with no Allegro name; unicode: the
 * character the key types, else 0. */
void allegro_web_on_key(int scancode, int unicode, int pressed, int modifiers) {
  if (!installed) return;
  _key_shifts = shifts_of(modifiers);

  if (pressed) {
    if (!scancode && !unicode) return;
    /* As from the X11 driver: a modifier adds nothing to the key buffer,
     * and with Alt held only the scancode is buffered. */
    if (scancode >= KEY_MODIFIERS)
      unicode = -1;
    else if (_key_shifts & KB_ALT_FLAG)
      unicode = 0;
    _handle_key_press(unicode, scancode);
  } else if (scancode) {
    _handle_key_release(scancode);
  }
}

void allegro_web_on_keyboard_blur(void) {
  int i;

  if (!installed) return;
  for (i = 1; i < KEY_MAX; i++) {
    if (key[i]) _handle_key_release(i);
  }
}
