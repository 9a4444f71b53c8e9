// The Windows build (LIFETOY_PROGRAM, an .exe), run by Wine in the virtual
// desktop of a prefix made for the tests (wine_prefix.sh,
// LIFETOY_WINEPREFIX). The desktop is up before the first program starts,
// so that a start waits for the program and not for Wine; Wine draws no
// pointer of the library's in the window.
// Every Windows program starts through the tests' launcher (wine.h), and
// the program's Unix process is made to end slowly, past the half second
// after which Wine's server kills it: the tests must still learn its exit.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "files.h"
#include "platform.h"
#include "wait.h"
#include "wine.h"
#include "xclient.h"

namespace e2e {
namespace {

// Wine's prefixes map drive Z: to the root of this machine's files.
std::string windows_path(const std::filesystem::path& path) {
  std::string p = "Z:" + path.string();
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

std::string prefix() { return setting("LIFETOY_WINEPREFIX"); }

class Wine : public Platform {
 public:
  // Wine, up on `display` for another process's tests.
  explicit Wine(std::string display) : display_(std::move(display)) {}
  // Brings Wine up, and takes it down with the object: its server, kept
  // between programs (by default it ends 3 s after the last), and its
  // desktop. The desktop closes a second or so after the last program on
  // it ends, and opens again with the next: what it costs, the tests wait
  // for as part of a start.
  Wine(std::string display, int width, int height) : display_(std::move(display)) {
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/wineserver", "--foreground", "--persistent"},
        environment());
    // A Wine program started before the server listens starts a server of
    // its own, and this one then ends.
    const auto listens_or_ended = [&] { return server_listens() || !server_->running(); };
    if (!wait_until(listens_or_ended, 30s, 20ms) || !server_listens()) {
      throw std::runtime_error("Wine's server did not start");
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    desktop_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/wine", "explorer", "/desktop=Default," + size},
        environment());
    XClient x(display_);
    if (!x.find_window(width, height, std::chrono::seconds(60))) {
      throw std::runtime_error("Wine's desktop did not open");
    }
    // Should this process be killed, the server's folder goes all the same.
    // Its record stays: the record's path is the prefix's, which the next
    // run may already be using; a record naming a folder that is gone makes
    // Wine make that folder again, and that run's end removes both.
    if (const auto folder = server_folder()) remove_after_exit(*folder);
  }
  ~Wine() override {
    if (!server_) return;
    Process stop({"/usr/bin/wineserver", "-k"}, environment());
    stop.wait(std::chrono::seconds(30));
    Process gone({"/usr/bin/wineserver", "-w"}, environment());
    gone.wait(std::chrono::seconds(30));
    server_->wait(std::chrono::seconds(5));
    forget_server_folder();
  }

  std::unique_ptr<Process> start(const Environment& env,
                                 const std::string& stdout_path) const override {
    Environment all = environment();
    for (const auto& [k, v] : env) all[k] = v;
    return start_windows_program({windows_exe()}, all, stdout_path);
  }
  bool framed() const override { return true; }
  // Measured: after Enter and then a middle click, the click's readout
  // showed, and 3 to 116 ms later one more regeneration. The library reads
  // the keyboard and the mouse from separate DirectInput devices. Once (CI,
  // Wine 8), a middle click's readout showed, then, the pointer moved to
  // rest, the readout of the cell it rested on: the release came later.
  bool keeps_input_order() const override { return false; }
  // A start under Wine takes a few seconds, more on a loaded machine.
  std::chrono::milliseconds start_timeout() const override { return std::chrono::seconds(60); }
  // The launcher ended without the program's exit code (125, wine.h), and
  // no window showed: Wine lost the start. Once in CI (Wine 8), wine ended
  // so with status 1, and said nothing; every start before and after it in
  // that run showed its window.
  bool lost_start(const ExitResult& end) const override { return end.exited && end.status == 125; }
  std::string ended() override {
    return server_ && !server_->running() ? "Wine's server ended" : "";
  }

  // The program's Unix process, and reg's, end 1.5 s late (slow_exit.c);
  // so does start.exe's, through which Wine runs a program named on its
  // command line without a path ("wine reg"). Wine's own errors go into a
  // test's output, shown when it fails; Vulkan, which Wine lacks here and
  // the program never uses, is no error.
  Environment environment() const override {
    return {{"DISPLAY", display_},
            {"WINEPREFIX", prefix()},
            {"WINEDEBUG", "-all,err+all,err-vulkan"},
            {"LD_PRELOAD", SLOW_EXIT_SO},
            {"SLOW_EXIT_PROGRAMS",
             std::filesystem::path(windows_exe()).filename().string() + ":reg.exe:start.exe"}};
  }

 private:
  // Debian's Wine keeps its server's socket in a folder it makes under
  // $TMPDIR or /tmp, names in the prefix's "wineserver" file and never
  // removes. None is named where Wine uses the user's runtime folder.
  static std::filesystem::path record() { return std::filesystem::path(prefix()) / "wineserver"; }
  static std::optional<std::filesystem::path> server_folder() {
    std::string name;
    if (!(std::ifstream(record()) >> name)) return std::nullopt;
    if (!name.starts_with("wine-") || name.find('/') != std::string::npos) return std::nullopt;
    return std::filesystem::temp_directory_path() / name;
  }
  // Whether the server's socket is in its folder, in the subfolder Wine
  // names after the prefix.
  static bool server_listens() {
    const auto folder = server_folder();
    std::error_code none;
    if (!folder || !std::filesystem::is_directory(*folder, none)) return false;
    for (const auto& e : std::filesystem::directory_iterator(*folder, none)) {
      if (std::filesystem::exists(e.path() / "socket", none)) return true;
    }
    return false;
  }
  // With the server stopped, the folder and its record go; the next start
  // makes anew.
  static void forget_server_folder() {
    std::error_code ignored;
    if (const auto folder = server_folder()) std::filesystem::remove_all(*folder, ignored);
    std::filesystem::remove(record(), ignored);
  }

  std::string display_;
  std::unique_ptr<Process> server_, desktop_;
};

}  // namespace

std::unique_ptr<Process> start_windows_program(const std::vector<std::string>& argv,
                                               const Environment& env,
                                               const std::string& stdout_path,
                                               const std::string& stderr_path) {
  // The launcher's files, one for each start, in a folder of the test
  // program's own, gone however the test program ends.
  static const TempDir codes("lifetoy-wine-exit");
  static int starts = 0;
  const std::filesystem::path code = codes.path / ("exit-" + std::to_string(++starts));
  // The file is the verdict: the status of wine itself, the launcher's Unix
  // process, says nothing of the program's.
  static const char* const script = R"(
    code=$1 trace=$2
    shift 2
    if [ -n "$trace" ]; then "$@" 2>"$trace"; else "$@"; fi
    ended=$?
    if ! read -r n 2>/dev/null <"$code"; then
      echo "the Windows launcher left no exit code; wine ended with status $ended" >&2
      exit 125
    fi
    rm -f "$code"
    if [ "$n" -gt 254 ]; then
      echo "the Windows program ended with exit code $n" >&2
      exit 255
    fi
    exit "$n")";
  std::vector<std::string> args{
      "/bin/sh",         "-c",        script,          "launch",
      code.string(),     stderr_path, "/usr/bin/wine", LIFETOY_WINE_LAUNCHER,
      windows_path(code)};
  // The program's path as Windows knows it; its arguments as they are.
  args.push_back(argv.at(0).starts_with('/') ? windows_path(argv.at(0)) : argv.at(0));
  args.insert(args.end(), argv.begin() + 1, argv.end());
  return std::make_unique<Process>(args, env, stdout_path);
}

std::string windows_exe() { return setting("LIFETOY_PROGRAM"); }

double screen_scale() { return 1; }

std::unique_ptr<Platform> make_platform(const XServer& server) {
  return std::make_unique<Wine>(server.name(), server.width(), server.height());
}

std::unique_ptr<Platform> attach_platform(const XServer& server, const Environment&) {
  return std::make_unique<Wine>(server.name());
}

}  // namespace e2e
