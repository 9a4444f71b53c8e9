// What the Wine platform (platform_wine.cpp) offers the tests of the Windows
// build beyond platform.h: starting a Windows program so that its exit is
// known. Wine's server kills a program's Unix process about half a second
// after the program has ended, and that process's exit status is then lost;
// so a Windows launcher of the tests' own (wine_launcher.c) starts the
// program, waits for it and keeps the exit code it gave Windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform.h"

namespace e2e {

// The Windows program under test (LIFETOY_PROGRAM): its path here.
std::string windows_exe();

// Starts `argv` in the tests' prefix: a Windows program (its path on this
// machine, or a name Windows finds on its path, such as "reg"), then its
// arguments. The process ends once the program has, with the program's
// Windows exit code as its status; 125 (with a word on the standard error)
// when none was learnt, 255 for a code above 254. Wine runs in `env`, the
// platform's environment() with whatever the test changes; its standard
// error (its traces) goes to `stderr_path` when one is given.
std::unique_ptr<Process> start_windows_program(const std::vector<std::string>& argv,
                                               const Environment& env,
                                               const std::string& stdout_path = "/dev/null",
                                               const std::string& stderr_path = "");

}  // namespace e2e
