/* The web system driver: the program runs in a browser's page, on the
 * page's one thread. allegro_message() text goes to the page, the window
 * title is the page's, and the drivers are the canvas, its keyboard and
 * mouse, and a timer run from the browser's own timers. Nothing ever runs
 * beside the program (the browser calls the drivers only while the program
 * yields), so the library's mutexes lock nothing.
 */
#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"
#include "wintern.h"

static int web_sys_init(void);
static void web_sys_exit(void);
static void web_sys_get_executable_name(char* output, int size);
static void web_sys_set_window_title(AL_CONST char* name);
static void web_sys_message(AL_CONST char* msg);
static int web_sys_desktop_color_depth(void);
static void* web_sys_create_mutex(void);
static void web_sys_destroy_mutex(void* handle);
static void web_sys_lock_mutex(void* handle);
static void web_sys_unlock_mutex(void* handle);
static _DRIVER_INFO* web_sys_gfx_drivers(void);
static _DRIVER_INFO* web_sys_keyboard_drivers(void);
static _DRIVER_INFO* web_sys_mouse_drivers(void);
static _DRIVER_INFO* web_sys_timer_drivers(void);

SYSTEM_DRIVER system_web = {
    SYSTEM_WEB, empty_string, empty_string, "Web browser", web_sys_init, web_sys_exit,
    web_sys_get_executable_name, _unix_find_resource, web_sys_set_window_title,
    NULL,                              /* set_close_button_callback: a page has no close button */
    web_sys_message, NULL,             /* assert */
    NULL,                              /* save_console_state */
    NULL,                              /* restore_console_state */
    NULL,                              /* create_bitmap */
    NULL,                              /* created_bitmap */
    NULL,                              /* create_sub_bitmap */
    NULL,                              /* created_sub_bitmap */
    NULL,                              /* destroy_bitmap */
    NULL,                              /* read_hardware_palette */
    NULL,                              /* set_palette_range */
    NULL,                              /* get_vtable */
    NULL,                              /* set_display_switch_mode */
    NULL,                              /* display_switch_lock */
    web_sys_desktop_color_depth, NULL, /* get_desktop_resolution */
    NULL,                              /* get_gfx_safe_mode */
    /* rest(0) cannot give the browser its turn from inside the library (the
     * program yields itself, with allegro_web_yield()), so it does nothing. */
    NULL, /* yield_timeslice */
    web_sys_create_mutex, web_sys_destroy_mutex, web_sys_lock_mutex, web_sys_unlock_mutex,
    web_sys_gfx_drivers, NULL,                             /* digi_drivers: no sound */
    NULL,                                                  /* midi_drivers */
    web_sys_keyboard_drivers, web_sys_mouse_drivers, NULL, /* joystick_drivers */
    web_sys_timer_drivers};

static int web_sys_init(void) {
  _unix_read_os_type();
  return 0;
}

static void web_sys_exit(void) {}

static void web_sys_get_executable_name(char* output, int size) {
  char name[256];

  allegro_web_page_name(name, sizeof name);
  do_uconvert(name, U_UTF8, output, U_CURRENT, size);
}

static void web_sys_set_window_title(AL_CONST char* name) {
  char title[256];

  do_uconvert(name, U_CURRENT, title, U_UTF8, sizeof title);
  allegro_web_set_title(title);
}

static void web_sys_message(AL_CONST char* msg) {
  char* text = _AL_MALLOC_ATOMIC(ALLEGRO_MESSAGE_SIZE);

  if (!text) return;
  do_uconvert(msg, U_CURRENT, text, U_UTF8, ALLEGRO_MESSAGE_SIZE);
  allegro_web_message(text);
  _AL_FREE(text);
}

static int web_sys_desktop_color_depth(void) { return 32; }

/* One thread: a mutex needs only to be something other than NULL, which
 * the library takes for failure. */
static int web_mutex;

static void* web_sys_create_mutex(void) { return &web_mutex; }

static void web_sys_destroy_mutex(void* handle) { (void)handle; }

static void web_sys_lock_mutex(void* handle) { (void)handle; }

static void web_sys_unlock_mutex(void* handle) { (void)handle; }

static _DRIVER_INFO* web_sys_gfx_drivers(void) { return _web_gfx_driver_list; }

static _DRIVER_INFO* web_sys_keyboard_drivers(void) { return _web_keyboard_driver_list; }

static _DRIVER_INFO* web_sys_mouse_drivers(void) { return _web_mouse_driver_list; }

static _DRIVER_INFO* web_sys_timer_drivers(void) { return _web_timer_driver_list; }
