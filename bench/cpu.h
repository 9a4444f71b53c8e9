// The CPU time the benchmarks read, for an idle window: of one process, or
// of every process of a session (the programs of a Wine prefix, a browser's
// processes, found by an entry of their environment or as a process's
// descendants), over a span of time, as a share of one core. A process's time
// is its kernel's own count in nanoseconds, all its threads together, those
// already ended too: the clock ticks of /proc/PID/stat (10 ms) would blur
// an idle window's tenth of a percent.
#pragma once

#include <dirent.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

// Process `pid`'s CPU time so far, in seconds; below 0 once it has gone.
inline double cpu_seconds(int pid) {
  clockid_t clock;
  timespec t{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The processes whose environment holds `entry` ("NAME=value") exactly: every
// process a session starts inherits it, those that Wine's server or a
// browser starts out of sight of the one that began the session too.
inline std::vector<int> processes_with(const std::string& entry) {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    std::ifstream f("/proc/" + std::string(e->d_name) + "/environ", std::ios::binary);
    const std::string env((std::istreambuf_iterator<char>(f)), {});
    // Entries end with a NUL each.
    for (size_t at = 0; at < env.size();) {
      const size_t next = env.find('\0', at);
      const size_t len = (next == std::string::npos ? env.size() : next) - at;
      if (env.compare(at, len, entry) == 0) {
        found.push_back(static_cast<int>(pid));
        break;
      }
      at += len + 1;
    }
  }
  closedir(proc);
  return found;
}

// The processes that `pid` started, and those they started, as they stand
// now: a process whose parent has ended is no longer found this way.
inline std::vector<int> descendants(int pid) {
  std::multimap<int, int> children;  // parent, child
  DIR* proc = opendir("/proc");
  if (!proc) return {};
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long child = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || child <= 0) continue;
    std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(f)), {});
    // The parent is the second field after the name, which may hold spaces.
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    const int parent = std::atoi(stat.c_str() + name_end + 4);
    children.emplace(parent, static_cast<int>(child));
  }
  closedir(proc);
  std::vector<int> found;
  std::vector<int> next{pid};
  while (!next.empty()) {
    const int p = next.back();
    next.pop_back();
    const auto [from, to] = children.equal_range(p);
    for (auto c = from; c != to; ++c) {
      found.push_back(c->second);
      next.push_back(c->second);
    }
  }
  return found;
}

// A process's name: its /proc comm, and the kind a browser's process says
// it is (its --type= argument), where it says one.
inline std::string process_name(int pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string name;
  std::getline(std::ifstream(proc + "/comm"), name);
  std::ifstream f(proc + "/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(f)), {});
  // Chromium writes its processes' command lines anew, as one string.
  const size_t type = cmdline.find(" --type=");
  if (type != std::string::npos) {
    const size_t from = type + 8;
    name += " (" + cmdline.substr(from, cmdline.find_first_of(std::string(" \0", 2), from) - from) +
            ")";
  }
  return name;
}

struct Usage {
  double share = 0;  // of one core, over the span: 1 is a whole core
  int processes = 0;
  // Each process's name (process_name()) and share, as the span ended.
  std::vector<std::pair<std::string, double>> each;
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
    u.each.emplace_back(process_name(pid), used / took);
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

// Says on the standard error what each process took, for a session of
// several.
inline void print_each(const char* what, const Usage& u) {
  std::fprintf(stderr, "%s:", what);
  int small = 0;
  for (const auto& [name, share] : u.each) {
    if (share < 0.0001) {
      ++small;
    } else {
      std::fprintf(stderr, " %s %.2f %%,", name.c_str(), share * 100);
    }
  }
  std::fprintf(stderr, " %d more under 0.01 %%; in all %.2f %% of a core\n", small, u.share * 100);
}

}  // namespace bench
