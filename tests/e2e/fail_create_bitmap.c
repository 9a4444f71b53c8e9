/* Preloaded into the program: a screen-sized memory bitmap cannot be had;
 * smaller ones, which the library makes for itself, still can. */
#define _GNU_SOURCE
#include <allegro.h>
#include <dlfcn.h>

BITMAP* create_bitmap(int width, int height) {
  static BITMAP* (*real)(int, int);
  if (width >= 800 && height >= 600) return NULL;
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "create_bitmap");
  return real(width, height);
}
