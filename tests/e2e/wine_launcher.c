/* A Windows console program for the tests only (never shipped): starts a
 * program, waits for it and writes its Windows exit code, in decimal, to a
 * file. Under Wine, the exit status of a program's Unix process is lost when
 * that process takes longer than about half a second to end once the
 * program has ended (Wine's server then kills it); the exit code the
 * program gave Windows is not.
 *
 * Usage: wine_launcher.exe OUTPUT PROGRAM [ARGUMENTS...]
 * OUTPUT is a Windows path without quotes or spaces; PROGRAM and its
 * arguments are passed on as they stand on the command line. Ends with 0
 * once OUTPUT is written, else 2, with a word on the standard error.
 *
 * It imports from kernel32 alone and never loads user32: Wine gives a child
 * the desktop of a parent that has loaded user32, while the child of one
 * that never did chooses its desktop itself, as a program started from Unix
 * does (the prefix's default desktop, or one named for its file name). A
 * console program whose output is not a terminal gets no console window.
 * Built without the C runtime's start-up code, so that nothing but this
 * file decides what it loads. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

static void say(const char* text) {
  DWORD written;
  DWORD length = 0;
  while (text[length]) ++length;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, length, &written, NULL);
}

/* Says what went wrong, with Windows' error number. */
static void report(const char* what) {
  char number[16];
  int d = (int)sizeof number;
  DWORD error = GetLastError();
  number[--d] = 0;
  do {
    number[--d] = (char)('0' + error % 10);
    error /= 10;
  } while (error);
  say("wine_launcher: ");
  say(what);
  say(" (error ");
  say(number + d);
  say(")\n");
}

static void fail(const char* what) {
  report(what);
  ExitProcess(2);
}

/* The command line past its first argument (and the blanks after it). An
 * argument is quoted as a whole or not at all: this program's own path and
 * the output file's never hold a quote. */
static WCHAR* skip_argument(WCHAR* p) {
  if (*p == L'"') {
    for (++p; *p && *p != L'"'; ++p) {
    }
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

/* Writes `code` to `path` under a temporary name, then renames it, so that
 * a reader finds the whole number or no file. */
static void write_code(const WCHAR* path, DWORD code) {
  WCHAR temporary[MAX_PATH + 8];
  int n = 0;
  for (; path[n]; ++n) {
    if (n >= MAX_PATH) fail("the output path is too long");
    temporary[n] = path[n];
  }
  const WCHAR suffix[] = L".part";
  for (int i = 0; suffix[i]; ++i) temporary[n++] = suffix[i];
  temporary[n] = 0;

  char digits[16];
  int d = (int)sizeof digits;
  digits[--d] = '\n';
  do {
    digits[--d] = (char)('0' + code % 10);
    code /= 10;
  } while (code);

  HANDLE file =
      CreateFileW(temporary, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) fail("cannot create the output file");
  DWORD written;
  const DWORD length = (DWORD)(sizeof digits - (size_t)d);
  const BOOL ok = WriteFile(file, digits + d, length, &written, NULL) && written == length;
  CloseHandle(file);
  if (!ok) fail("cannot write the output file");
  if (!MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail("cannot rename the output file");
  }
}

void launch(void) {
  WCHAR* command = skip_argument(GetCommandLineW()); /* past this program's path */
  WCHAR* output = command;
  if (*output == L'"') ++output;
  WCHAR* program = skip_argument(command);
  /* The output path ends at its closing quote or at the blank after it. */
  WCHAR* end = output;
  while (*end && *end != L'"' && *end != L' ' && *end != L'\t') ++end;
  if (end == output || !*program) fail("usage: wine_launcher.exe OUTPUT PROGRAM [ARGUMENTS...]");
  *end = 0;

  STARTUPINFOW startup;
  /* Zeroed by hand: without the C runtime there is no memset to call. */
  for (size_t i = 0; i < sizeof startup; ++i) ((volatile char*)&startup)[i] = 0;
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child;
  /* Once, under load, Wine could not start a program that it started a
   * moment before and after (its error unknown then): a start that fails
   * is tried again, and said. The program's own exit is never retried. */
  int attempts = 1;
  while (!CreateProcessW(NULL, program, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &child)) {
    if (attempts++ == 3) fail("cannot start the program");
    report("could not start the program, trying again");
    Sleep(500);
  }
  CloseHandle(child.hThread);
  DWORD code;
  if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(child.hProcess, &code)) {
    fail("cannot learn how the program ended");
  }
  CloseHandle(child.hProcess);
  write_code(output, code);
  ExitProcess(0);
}
