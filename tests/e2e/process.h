// Child processes for the tests: a program started with an environment of
// its own, whose end (and how it ended) the tests await with a deadline, and
// which never outlives the test that started it.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wait.h"

namespace e2e {

struct ExitResult {
  bool exited = false;  // false: still running at the time-out
  int status = -1;      // exit status when it exited normally
  int signal = 0;       // the signal that ended it, if any
  long max_rss_kb = 0;  // peak resident memory
};

// A child process with its own environment; killed if still running when the
// object goes.
class Process {
 public:
  // `env` entries replace the inherited ones; an empty value removes one.
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::string& stdout_path = "/dev/null");
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  ExitResult wait(std::chrono::milliseconds timeout);
  bool running();
  // Waits up to `grace` for the process and all it started to end, once
  // asked to, then kills whatever is left.
  void await_end(std::chrono::milliseconds grace);
  int pid() const { return pid_; }

 private:
  // Collects the process's exit status if it has ended; whether it has.
  bool reap();

  int pid_ = -1;
  std::optional<ExitResult> result_;
};

// `v` as the null-ended array of C strings that exec*() takes: it points
// into `v`, which must outlive it unchanged.
std::vector<char*> c_strings(std::vector<std::string>& v);

}  // namespace e2e
