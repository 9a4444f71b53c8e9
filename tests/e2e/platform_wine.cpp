// The Windows build, run by Wine in the virtual desktop of a prefix made
// for the tests (wine_prefix.sh, LIFETOY_WINEPREFIX). The desktop is up
// before the first program starts, so that a start waits for the program
// and not for Wine; Wine draws no pointer of the library's in the window.
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform.h"

namespace e2e {
namespace {

class Wine : public Platform {
 public:
  Wine(std::string display, int width, int height) : display_(std::move(display)) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    desktop_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/wine", "explorer", "/desktop=Default," + size},
        environment());
    XClient x(display_);
    if (!x.find_window(width, height, std::chrono::seconds(60))) {
      throw std::runtime_error("Wine's desktop did not open");
    }
    // Should the test be killed, the server's folder goes all the same. Its
    // record stays: the record's path is the prefix's, which the next test
    // may already be using; a record naming a folder that is gone makes
    // Wine make that folder again, and that test's end removes both.
    if (const auto folder = server_folder()) remove_after_exit(*folder);
  }
  ~Wine() override {
    Process stop({"/usr/bin/wineserver", "-k"}, environment());
    stop.wait(std::chrono::seconds(30));
    Process gone({"/usr/bin/wineserver", "-w"}, environment());
    gone.wait(std::chrono::seconds(30));
    forget_server_folder();
  }

  std::unique_ptr<Process> start(const Environment& env,
                                 const std::string& stdout_path) const override {
    Environment all = environment();
    for (const auto& [k, v] : env) all[k] = v;
    return std::make_unique<Process>(std::vector<std::string>{"/usr/bin/wine", LIFETOY_PROGRAM},
                                     all, stdout_path);
  }
  bool framed() const override { return true; }
  // Measured: after Enter and then a middle click, the click's readout
  // showed, and 3 to 116 ms later one more regeneration. The library reads
  // the keyboard and the mouse from separate DirectInput devices.
  bool keeps_input_order() const override { return false; }
  // A start under Wine takes a few seconds, more on a loaded machine.
  std::chrono::milliseconds start_timeout() const override { return std::chrono::seconds(60); }

  Environment environment() const override {
    return {{"DISPLAY", display_}, {"WINEPREFIX", LIFETOY_WINEPREFIX}, {"WINEDEBUG", "-all"}};
  }

 private:
  // Debian's Wine keeps its server's socket in a folder it makes under
  // $TMPDIR or /tmp, names in the prefix's "wineserver" file and never
  // removes. None is named where Wine uses the user's runtime folder.
  static std::filesystem::path record() {
    return std::filesystem::path(LIFETOY_WINEPREFIX) / "wineserver";
  }
  static std::optional<std::filesystem::path> server_folder() {
    std::string name;
    if (!(std::ifstream(record()) >> name)) return std::nullopt;
    if (!name.starts_with("wine-") || name.find('/') != std::string::npos) return std::nullopt;
    return std::filesystem::temp_directory_path() / name;
  }
  // With the server stopped, the folder and its record go; the next start
  // makes anew.
  static void forget_server_folder() {
    std::error_code ignored;
    if (const auto folder = server_folder()) std::filesystem::remove_all(*folder, ignored);
    std::filesystem::remove(record(), ignored);
  }

  std::string display_;
  std::unique_ptr<Process> desktop_;
};

}  // namespace

double screen_scale() { return 1; }

std::unique_ptr<Platform> make_platform(const XServer& server) {
  return std::make_unique<Wine>(server.name(), server.width(), server.height());
}

}  // namespace e2e
