#include "desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>  // program_invocation_short_name
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "files.h"
#include "xclient.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;

// A descriptor that polls readable once process `pid` has ended; -1 when it
// has already. (The system call: Debian 12's C library declares its
// wrapper for C alone.)
int watch_process(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The suite's folder, LIFETOY_SUITE: its settings, written by the build;
// the desktop's description, written once it is ready and removed as it
// goes; why it ended, should it end under the tests; and what its process
// printed.
fs::path folder() { return setting("LIFETOY_SUITE"); }
fs::path description_file() { return folder() / "desktop"; }
fs::path ended_file() { return folder() / "ended"; }
fs::path log_file() { return folder() / "desktop.log"; }

// Entries as `key=value` lines; the file is written whole, so that a
// reader never sees half of it.
Environment read_entries(const fs::path& path) {
  Environment entries;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) entries[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return entries;
}
void write_entries(const fs::path& path, const Environment& entries) {
  const fs::path part = path.string() + ".new";
  {
    std::ofstream out(part);
    for (const auto& [k, v] : entries) out << k << '=' << v << '\n';
  }
  fs::rename(part, path);
}

}  // namespace

std::string setting(const std::string& name, const char* fallback) {
  if (const char* value = std::getenv(name.c_str()); value && *value) return value;
  if (const char* suite = std::getenv("LIFETOY_SUITE"); suite && *suite) {
    const Environment settings = read_entries(fs::path(suite) / "settings");
    if (const auto s = settings.find(name); s != settings.end()) return s->second;
  }
  if (fallback) return fallback;
  throw std::runtime_error(name + " is not set, neither in the environment nor in " +
                           "LIFETOY_SUITE's settings: it names what the tests run on");
}

double program_scale() { return std::stod(setting("LIFETOY_PROGRAM_SCALE", "1")); }

std::string stated_dpi() { return setting("LIFETOY_XFT_DPI", ""); }

void state_dpi(const std::string& display, const std::string& xauthority, uid_t uid) {
  const std::string dpi = stated_dpi();
  if (dpi.empty()) return;
  if (!set_resources(display, xauthority, uid, "Xft.dpi:\t" + dpi + "\n")) {
    throw std::runtime_error("could not state Xft.dpi " + dpi + " on display " + display);
  }
}

ScreenSize screen_size() {
  const std::string size = setting("LIFETOY_SCREEN_SIZE", "1024x768");
  ScreenSize s{};
  char x = 0;
  if (std::sscanf(size.c_str(), "%d%c%d", &s.width, &x, &s.height) != 3 || x != 'x' ||
      s.width <= 0 || s.height <= 0) {
    throw std::runtime_error("LIFETOY_SCREEN_SIZE is " + size + ", not WIDTHxHEIGHT");
  }
  return s;
}

std::string suite_name() {
  const char* suite = std::getenv("LIFETOY_SUITE");
  return suite && *suite ? fs::path(suite).filename().string() : program_invocation_short_name;
}

namespace {

Desktop bring_up() {
  Desktop d;
  const ScreenSize points = screen_size();
  d.server = std::make_unique<XServer>(static_cast<int>(points.width * screen_scale()),
                                       static_cast<int>(points.height * screen_scale()));
  d.platform = make_platform(*d.server);
  return d;
}

std::atomic<bool> asked_to_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Why an up desktop can no longer serve: empty while it can.
std::string why_ended(Desktop& d) {
  if (!d.server->running()) return "the X server ended";
  return d.platform->ended();
}

// The desktop's own process: brings the desktop up and describes it, says
// "ready" (or why not) on `ready`, then keeps the desktop until asked to
// stop (TERM), until process `run` ends (the tests' run, however it ends),
// or until the desktop ends under the tests, which it records.
[[noreturn]] void serve(int ready, pid_t run) {
  // Its own session: a Ctrl-C meant for the run, or a kill of a test's
  // group, reaches the desktop only through the run's end.
  setsid();
  const int log = open(log_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  dup2(log, STDOUT_FILENO);
  dup2(log, STDERR_FILENO);
  const int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, STDIN_FILENO);
  std::signal(SIGTERM, [](int) { asked_to_stop = true; });
  std::signal(SIGINT, [](int) { asked_to_stop = true; });
  int status = 0;
  try {
    const auto begin = Clock::now();
    Desktop d = bring_up();
    Environment description = d.platform->description();
    description["PROCESS"] = std::to_string(getpid());
    description["SERVER"] = d.server->name();
    description["WIDTH"] = std::to_string(d.server->width());
    description["HEIGHT"] = std::to_string(d.server->height());
    write_entries(description_file(), description);
    std::printf(
        "desktop ready in %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count()));
    std::fflush(stdout);
    if (write(ready, "ready", 5) != 5) throw std::runtime_error("cannot say the desktop is ready");
    close(ready);
    const int run_ended = watch_process(run);
    while (!asked_to_stop) {
      pollfd p{run_ended, POLLIN, 0};
      if (run_ended >= 0 && poll(&p, 1, 200) > 0) break;
      if (run_ended < 0) break;  // the run had already ended
      if (const std::string why = why_ended(d); !why.empty()) {
        std::ofstream(ended_file()) << why << '\n';
        std::printf("%s\n", why.c_str());
        status = 1;
        break;
      }
    }
    fs::remove(description_file());
  } catch (const std::exception& e) {
    const std::string why = e.what();
    std::fprintf(stderr, "%s\n", why.c_str());
    // Should the word not get through, the bring-up shows the log instead.
    [[maybe_unused]] const ssize_t told = write(ready, why.data(), why.size());
    status = 1;
  }
  std::fflush(stdout);
  _exit(status);
}

}  // namespace

Desktop open_desktop() {
  if (!std::getenv("LIFETOY_SUITE")) return bring_up();
  if (const std::string why = slurp(ended_file()); !why.empty()) {
    throw std::runtime_error("the suite's desktop ended under its tests: " + why);
  }
  const Environment d = read_entries(description_file());
  if (d.empty()) {
    throw std::runtime_error("no desktop is up in " + folder().string() +
                             ": the suite's bring-up did not run, or failed");
  }
  if (kill(std::stoi(d.at("PROCESS")), 0) != 0) {
    throw std::runtime_error("the suite's desktop has gone; what it printed:\n" +
                             slurp(log_file()));
  }
  Desktop desktop;
  desktop.server =
      XServer::attach(d.at("SERVER"), std::stoi(d.at("WIDTH")), std::stoi(d.at("HEIGHT")));
  desktop.platform = attach_platform(*desktop.server, d);
  return desktop;
}

int bring_up_desktop() {
  // What an earlier run left: its desktop, if one lives on, goes with that
  // run.
  for (const fs::path& file : {description_file(), ended_file(), log_file()}) fs::remove(file);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t run = getppid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(fds[0]);
    serve(fds[1], run);
  }
  close(fds[1]);
  // Wine's desktop in a loaded machine's first minutes is the slowest.
  constexpr auto kReadyDeadline = std::chrono::seconds(150);
  const auto deadline = Clock::now() + kReadyDeadline;
  std::string said;
  pollfd p{fds[0], POLLIN, 0};
  while (Clock::now() < deadline) {
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (said == "ready") {
    std::printf("%s", slurp(log_file()).c_str());
    return 0;
  }
  if (said.empty() && Clock::now() >= deadline) {
    kill(-pid, SIGKILL);
    said = "not ready in " + std::to_string(kReadyDeadline.count()) + " s";
  }
  std::printf("the desktop did not come up: %s\nwhat it printed:\n%s", said.c_str(),
              slurp(log_file()).c_str());
  return 1;
}

int take_down_desktop() {
  const Environment d = read_entries(description_file());
  int status = 0;
  if (const auto process = d.find("PROCESS"); process != d.end()) {
    const pid_t pid = std::stoi(process->second);
    const int ended = watch_process(pid);
    if (ended >= 0) {
      kill(pid, SIGTERM);
      // Wine's server takes a few seconds to stop; a compositor, less.
      pollfd p{ended, POLLIN, 0};
      if (poll(&p, 1, 60'000) <= 0) {
        kill(-pid, SIGKILL);
        std::printf("the desktop did not go within 60 s of being asked: killed\n");
        status = 1;
      }
    }
  }
  if (const std::string why = slurp(ended_file()); !why.empty()) {
    std::printf("the desktop ended under the tests: %s", why.c_str());
    status = 1;
  }
  std::printf("%s", slurp(log_file()).c_str());
  return status;
}

}  // namespace e2e
