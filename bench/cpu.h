// The CPU time the benchmarks read, for an idle window: of one process, or
// of a set of processes, over a span of time, as a share of one core. A
// process's time is its kernel's own count in nanoseconds, all its threads
// together, those already ended too: the clock ticks of /proc/PID/stat
// (10 ms) would blur an idle window's tenth of a percent.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace bench {

// Process `pid`'s CPU time so far, in seconds; below 0 once it has gone.
inline double cpu_seconds(int pid) {
  clockid_t clock;
  timespec t{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Usage {
  double share = 0;  // of one core, over the span: 1 is a whole core
  int processes = 0;
  // Processes that ended within the span, whose time there is not counted,
  // and processes that started within it, whose whole time is.
  int ended = 0, started = 0;
};

// The CPU time that the processes `who()` names take over `span`, asked
// at its start and at its end.
inline Usage cpu_over(const std::function<std::vector<int>()>& who,
                      std::chrono::milliseconds span) {
  std::map<int, double> before;
  for (int pid : who()) before[pid] = cpu_seconds(pid);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Usage u;
  double seconds = 0;
  std::map<int, double> after;
  for (int pid : who()) after[pid] = cpu_seconds(pid);
  for (const auto& [pid, s] : after) {
    if (s < 0) continue;
    ++u.processes;
    const auto b = before.find(pid);
    const bool started = b == before.end() || b->second < 0;
    u.started += started;
    const double used = started ? s : s - b->second;
    seconds += used;
  }
  for (const auto& [pid, s] : before) {
    const auto a = after.find(pid);
    if (s >= 0 && (a == after.end() || a->second < 0)) ++u.ended;
  }
  u.share = seconds / took;
  return u;
}

// One process's CPU time over `span`.
inline Usage cpu_over(int pid, std::chrono::milliseconds span) {
  return cpu_over([pid] { return std::vector<int>{pid}; }, span);
}

// Says on the standard error when the set of processes changed within the
// span, which the figure then does not wholly cover.
inline void warn_if_changed(const char* what, const Usage& u) {
  if (u.ended > 0 || u.started > 0) {
    std::fprintf(stderr, "%s: of %d processes, %d started and %d ended while measured\n", what,
                 u.processes + u.ended, u.started, u.ended);
  }
}

}  // namespace bench
