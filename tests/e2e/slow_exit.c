/* Preloaded into Wine's Unix processes: the process of a Windows program
 * named in SLOW_EXIT_PROGRAMS (file names, such as "lifetoy.exe", separated
 * by ':') takes 1.5 s to end once the program has ended, as on a loaded
 * machine. Wine's server kills such a process about half a second after the
 * program has ended, and with it the process's exit status; the tests must
 * still learn how the program ended. Wine names a program's Unix process
 * after the program's command line, its path on Windows or Unix first, once
 * the process runs it, so the name is read as the process ends. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int named(const char* name, const char* list) {
  const size_t length = strlen(name);
  for (const char* p = list; *p;) {
    const char* end = strchr(p, ':');
    const size_t n = end ? (size_t)(end - p) : strlen(p);
    if (n == length && strncmp(p, name, n) == 0) return 1;
    if (!end) break;
    p = end + 1;
  }
  return 0;
}

__attribute__((destructor)) static void slow_exit(void) {
  const char* list = getenv("SLOW_EXIT_PROGRAMS");
  if (!list) return;
  char command[4096] = {0};
  const int fd = open("/proc/self/cmdline", O_RDONLY);
  if (fd < 0) return;
  const ssize_t n = read(fd, command, sizeof command - 1);
  close(fd);
  if (n <= 0) return;
  /* Wine writes the program's whole command line over argv[0]: the name
   * runs up to the first ".exe" that ends a word, from the last '/' or '\'
   * before it. */
  char* end = command;
  while ((end = strstr(end, ".exe")) && end[4] && end[4] != ' ' && end[4] != '"') end += 4;
  if (!end) return;
  end[4] = 0;
  const char* name = command;
  for (const char* p = command; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  if (!named(name, list)) return;
  const struct timespec delay = {1, 500000000};
  nanosleep(&delay, NULL);
}
