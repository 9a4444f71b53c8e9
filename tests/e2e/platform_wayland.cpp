// The Linux build on a Wayland desktop: a compositor runs nested on the
// tests' X server, which it takes as its screen, mouse and keyboard, and the
// program, an X11 client, runs on the compositor's Xwayland. Input reaches
// the program only through the compositor, and the picture read is the one
// the compositor shows. LIFETOY_COMPOSITOR names the compositor: "sway"
// (wlroots), "mutter" (GNOME) or "kwin" (KDE Plasma); LIFETOY_SCREEN_SCALE
// the scale of its output (2 for 200 %; by default 1), which it applies to
// the program's window as it applies it to any X11 window; LIFETOY_PROGRAM
// the program (by default, this build's).
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "files.h"
#include "platform.h"
#include "wait.h"
#include "xclient.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What follows `lead` in the file at `path`, up to `end`, waited for.
std::string wait_for_value(const fs::path& path, const std::string& lead, char end,
                           std::chrono::seconds timeout) {
  std::string found;
  const auto written = [&] {
    // A lead that begins with a newline matches at a line's start, the first one's too.
    const std::optional<std::string> value = value_after("\n" + slurp(path), lead, end);
    if (value) found = *value;
    return value.has_value();
  };
  if (wait_until(written, timeout, 20ms)) return found;
  throw std::runtime_error("no \"" + lead + "\" in " + path.string() + ":\n" + slurp(path));
}

// A shell command for the compositor to run in its session: it writes the
// session's environment, which names Xwayland's display, to `env_file`,
// whole, so that a reader never sees half of it.
std::string session_script(const fs::path& env_file) {
  return "env > " + env_file.string() + ".new && mv " + env_file.string() + ".new " +
         env_file.string();
}

// What an X11 client of the session needs from the environment a
// session_script() wrote: Xwayland's display, and its cookie where it asks
// for one.
Environment x11_client_environment(const fs::path& env_file) {
  // The file is written whole: once it names the display, all of it is there.
  const std::string display = wait_for_value(env_file, "\nDISPLAY=", '\n', 30s);
  Environment env{{"DISPLAY", display}};
  const std::optional<std::string> cookie =
      value_after("\n" + slurp(env_file), "\nXAUTHORITY=", '\n');
  if (cookie && !cookie->empty()) env["XAUTHORITY"] = *cookie;
  return env;
}

// A private runtime and home folder for the session, owned by `uid`, mode
// 0700 as a desktop's XDG_RUNTIME_DIR is; gone with the object, or with the
// test's process.
struct SessionDir : TempDir {
  explicit SessionDir(uid_t uid) : TempDir("lifetoy-wayland") {
    if (chown(path.c_str(), uid, uid) != 0 || chmod(path.c_str(), 0700) != 0) {
      throw std::runtime_error("cannot hand " + path.string() + " to uid " + std::to_string(uid));
    }
  }
};

// The output's scale as the compositors read it ("1.5"), and a size in
// screen pixels in the output's points.
std::string scale_text() {
  std::ostringstream s;
  s << screen_scale();
  return s.str();
}
std::string points(int pixels) { return std::to_string(std::lround(pixels / screen_scale())); }

// `prefix`, then `command`.
std::vector<std::string> with(std::vector<std::string> prefix,
                              const std::vector<std::string>& command) {
  prefix.insert(prefix.end(), command.begin(), command.end());
  return prefix;
}

// The command prefix that runs a command on a session bus of its own, whose
// socket lies in `dir`: the bus is killed with the session, and its socket
// goes with the folder instead of staying behind in /tmp.
std::vector<std::string> on_session_bus(const fs::path& dir) {
  const fs::path config = dir / "session-bus.conf";
  std::ofstream(config) << "<busconfig>\n"
                        << "  <type>session</type>\n"
                        << "  <keep_umask/>\n"
                        << "  <listen>unix:dir=" << dir.string() << "</listen>\n"
                        << "  <auth>EXTERNAL</auth>\n"
                        << "  <standard_session_servicedirs/>\n"
                        << "  <policy context=\"default\">\n"
                        << "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                        << "    <allow eavesdrop=\"true\"/>\n"
                        << "    <allow own=\"*\"/>\n"
                        << "  </policy>\n"
                        << "</busconfig>\n";
  return {"/usr/bin/dbus-run-session", "--config-file=" + config.string(), "--"};
}

class Compositor : public Platform {
 public:
  // A session to bring up, run by user `owner`.
  // What the compositor starts and leaves (sway's Xwayland is left at once,
  // started through a process that ends) comes to this process, so that
  // it is reaped as soon as it ends, not by init, which on some machines
  // takes a second or two: until then its group is not gone.
  explicit Compositor(uid_t owner) : dir_(std::make_unique<SessionDir>(owner)), owner_(owner) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  // The session another process brought up, from its description().
  explicit Compositor(const Environment& description)
      : owner_(static_cast<uid_t>(std::stoul(description.at("OWNER")))),
        program_(description.at("PROGRAM")) {
    for (const auto& [k, v] : description) {
      if (k.starts_with("CLIENT_")) client_environment_[k.substr(7)] = v;
    }
    as_user_ = run_as(owner_);
  }
  // Asked to quit, a compositor shuts its Xwayland down and removes that
  // server's lock file and socket from /tmp. Killed, or with its Xwayland
  // killed under it, it leaves them behind (mutter and KWin did).
  ~Compositor() override {
    if (!compositor_) return;
    kill(compositor_pid(), SIGTERM);
    compositor_->await_end(5s);
  }
  Environment description() const override {
    Environment d{{"OWNER", std::to_string(owner_)}, {"PROGRAM", program_}};
    for (const auto& [k, v] : client_environment_) d["CLIENT_" + k] = v;
    return d;
  }
  std::string ended() override {
    if (!compositor_ || compositor_->running()) return "";
    return "the compositor ended; its log:\n" + slurp(log_);
  }
  std::unique_ptr<Process> start(const Environment& env,
                                 const std::string& stdout_path) const override {
    state_dpi(client_environment_.at("DISPLAY"), client_cookie(), owner_);
    Environment all = client_environment_;
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> argv = as_user_;
    argv.push_back(program_);
    return std::make_unique<Process>(argv, all, stdout_path);
  }
  bool framed() const override { return true; }
  // The compositor's window manager for Xwayland hands the keyboard to a
  // window some time after it shows it: Xwayland's focus tells when.
  bool await_keyboard(int width, int height, std::chrono::milliseconds timeout) const override {
    return await_focus(client_environment_.at("DISPLAY"), client_cookie(), owner_, width, height,
                       timeout);
  }

 protected:
  // The cookie file Xwayland's clients present, where it asks for one.
  std::string client_cookie() const {
    const auto cookie = client_environment_.find("XAUTHORITY");
    return cookie == client_environment_.end() ? "" : cookie->second;
  }
  // Waits for the compositor's output, a window of the server's size.
  static void wait_for_output(const XServer& server) {
    XClient x(server.name());
    if (!x.find_window(server.width(), server.height(), 30s)) {
      throw std::runtime_error("the compositor's output never showed");
    }
  }
  // `command`, run through a shell that records its process id (the
  // compositor's, once the shell has made way for it) and sends its
  // warnings to its log, with what it prints.
  std::vector<std::string> logged(const std::vector<std::string>& command) const {
    return with(
        {"/bin/sh", "-c", "echo $$ > " + pid_file().string() + " && exec \"$0\" \"$@\" 2>&1"},
        command);
  }
  fs::path pid_file() const { return dir_->path / "compositor.pid"; }
  // The command prefix that runs a client as `uid`: none for this process's
  // own user.
  static std::vector<std::string> run_as(uid_t uid) {
    if (uid == getuid()) return {};
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
            "--clear-groups"};
  }
  // The compositor's own process: the one logged() recorded, else the one
  // started.
  pid_t compositor_pid() const {
    pid_t pid = 0;
    if (std::ifstream(pid_file()) >> pid) return pid;
    return compositor_->pid();
  }
  // Declared first, so that it goes after the compositor; none where
  // another process brought the session up.
  std::unique_ptr<SessionDir> dir_;
  uid_t owner_;  // the session's user
  std::unique_ptr<Process> compositor_;
  fs::path log_;                      // what the compositor prints
  Environment client_environment_;    // what an X11 client of the session needs
  std::vector<std::string> as_user_;  // the command prefix that runs a client as the session's user
  std::string program_ = setting("LIFETOY_PROGRAM", LIFETOY_PROGRAM);
};

// sway refuses to run as root: the session, the program with it, runs as the
// unprivileged "nobody", without adding a user to the machine.
class Sway : public Compositor {
 public:
  using Compositor::Compositor;
  explicit Sway(const XServer& server) : Compositor(kNobody) {
    const fs::path config = dir_->path / "config", env_file = dir_->path / "environment";
    // At a fractional scale sway 1.10 blends neighbouring pixels by default,
    // which no exact picture survives; "nearest", a setting of its own,
    // keeps each pixel's colour, as sway 1.7 does by default.
    std::ofstream(config) << "xwayland enable\n"
                          << "output X11-1 resolution " << server.width() << "x" << server.height()
                          << " position 0 0 scale " << scale_text() << " scale_filter nearest\n"
                          << "default_border none\n"
                          << "default_floating_border none\n"
                          << "focus_follows_mouse no\n"
                          // The program's fixed-size window floats, as a dialog-sized window does.
                          << "for_window [class=\"Lifetoy\"] floating enable\n"
                          << "exec " << session_script(env_file) << "\n";
    as_user_ = run_as(kNobody);
    std::vector<std::string> argv = as_user_;
    argv.insert(argv.end(), {"/usr/bin/sway", "-c", config.string()});
    const std::string dir = dir_->path.string();
    log_ = dir_->path / "sway.log";
    compositor_ = std::make_unique<Process>(
        argv,
        Environment{{"DISPLAY", server.name()},
                    {"HOME", dir},
                    {"XDG_RUNTIME_DIR", dir},
                    {"WAYLAND_DISPLAY", ""},
                    // Its X11 backend, drawing in software, on one output.
                    {"WLR_BACKENDS", "x11"},
                    {"WLR_RENDERER", "pixman"},
                    {"WLR_X11_OUTPUTS", "1"}},
        log_.string());
    client_environment_ = x11_client_environment(env_file);
    client_environment_.insert({{"HOME", dir}, {"XDG_RUNTIME_DIR", dir}});
    // The build tree may lie where that user cannot reach; the program
    // needs nothing of it beside itself.
    const std::string program = program_;
    program_ = (dir_->path / "lifetoy").string();
    fs::copy_file(program, program_);
    fs::permissions(program_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    wait_for_output(server);
  }
  bool tells_resting_pointer() const override { return false; }

 private:
  static constexpr uid_t kNobody = 65534;
};

// GNOME's compositor, on a session bus of its own.
class Mutter : public Compositor {
 public:
  using Compositor::Compositor;
  explicit Mutter(const XServer& server) : Compositor(getuid()) {
    const std::string dir = dir_->path.string();
    log_ = dir_->path / "mutter.log";
    compositor_ = std::make_unique<Process>(
        with(on_session_bus(dir_->path), logged({"mutter", "--nested", "--wayland"})),
        Environment{{"DISPLAY", server.name()},
                    {"HOME", dir},
                    {"XDG_RUNTIME_DIR", dir},
                    {"XDG_CONFIG_HOME", dir + "/config"},
                    {"WAYLAND_DISPLAY", ""},
                    {"MUTTER_DEBUG_DUMMY_MODE_SPECS",
                     std::to_string(server.width()) + "x" + std::to_string(server.height())},
                    {"MUTTER_DEBUG_DUMMY_MONITOR_SCALES", scale_text()}},
        log_.string());
    // "Using public X11 display :1, (using :2 for managed services)"
    const std::string display = wait_for_value(log_, "Using public X11 display ", ',', 30s);
    // Xwayland admits only clients that hold mutter's cookie.
    std::string cookie;
    for (const auto& e : fs::directory_iterator(dir_->path)) {
      if (e.path().filename().string().starts_with(".mutter-Xwaylandauth.")) {
        cookie = e.path().string();
      }
    }
    if (cookie.empty()) throw std::runtime_error("mutter made no Xwayland cookie in " + dir);
    client_environment_ = {{"DISPLAY", display}, {"XAUTHORITY", cookie}};
    wait_for_output(server);
  }
  bool title_bar() const override { return true; }
};

// KDE Plasma's compositor, on a session bus of its own, drawing in software,
// with Plasma's own window decoration (Breeze): the program's window is
// centred under a title bar, as on a Plasma desktop.
class Kwin : public Compositor {
 public:
  using Compositor::Compositor;
  explicit Kwin(const XServer& server) : Compositor(getuid()) {
    const std::string dir = dir_->path.string();
    const fs::path env_file = dir_->path / "environment", script = dir_->path / "session";
    std::ofstream(script) << "#!/bin/sh\n" << session_script(env_file) << "\nexec sleep infinity\n";
    fs::permissions(script, fs::perms::owner_all);
    // Some releases install kwin_wayland with a file capability that lies
    // outside a container's bounding set, where running it fails; a copy
    // carries none, and KWin needs none here.
    const fs::path kwin = dir_->path / "kwin_wayland";
    fs::copy_file("/usr/bin/kwin_wayland", kwin);
    log_ = dir_->path / "kwin.log";
    compositor_ = std::make_unique<Process>(
        with(on_session_bus(dir_->path),
             logged({kwin.string(), "--x11-display", server.name(), "--xwayland", "--width",
                     points(server.width()), "--height", points(server.height()), "--scale",
                     scale_text(), "--no-lockscreen", "--exit-with-session", script.string()})),
        Environment{{"DISPLAY", server.name()},
                    {"HOME", dir},
                    {"XDG_RUNTIME_DIR", dir},
                    {"XDG_CONFIG_HOME", dir + "/config"},
                    {"WAYLAND_DISPLAY", ""},
                    {"QT_QPA_PLATFORM", "xcb"}},
        log_.string());
    client_environment_ = x11_client_environment(env_file);
    wait_for_output(server);
  }
  bool title_bar() const override { return true; }
};

}  // namespace

double screen_scale() { return std::stod(setting("LIFETOY_SCREEN_SCALE", "1")); }

namespace {

// Brings up (a server) or attaches to (a description) the compositor that
// LIFETOY_COMPOSITOR names.
template <class From>
std::unique_ptr<Platform> compositor(const From& from) {
  const std::string name = setting("LIFETOY_COMPOSITOR");
  if (name == "sway") return std::make_unique<Sway>(from);
  if (name == "mutter") return std::make_unique<Mutter>(from);
  if (name == "kwin") return std::make_unique<Kwin>(from);
  throw std::runtime_error("LIFETOY_COMPOSITOR is " + name + ", not sway, mutter or kwin");
}

}  // namespace

std::unique_ptr<Platform> make_platform(const XServer& server) { return compositor(server); }

std::unique_ptr<Platform> attach_platform(const XServer&, const Environment& description) {
  return compositor(description);
}

}  // namespace e2e
