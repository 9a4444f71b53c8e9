// The Windows build, run by Wine in the virtual desktop of a prefix made
// for the tests (wine_prefix.sh, LIFETOY_WINEPREFIX). The desktop is up
// before the first program starts, so that a start waits for the program
// and not for Wine; Wine draws no pointer of the library's in the window.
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
  }
  ~Wine() override {
    Process stop({"/usr/bin/wineserver", "-k"}, environment());
    stop.wait(std::chrono::seconds(30));
  }

  std::unique_ptr<Process> start(const Environment& env,
                                 const std::string& stdout_path) const override {
    Environment all = environment();
    for (const auto& [k, v] : env) all[k] = v;
    return std::make_unique<Process>(std::vector<std::string>{"/usr/bin/wine", LIFETOY_PROGRAM},
                                     all, stdout_path);
  }
  bool framed() const override { return true; }
  bool draws_pointer() const override { return false; }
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
  std::string display_;
  std::unique_ptr<Process> desktop_;
};

}  // namespace

double screen_scale() { return 1; }

std::unique_ptr<Platform> make_platform(const XServer& server) {
  return std::make_unique<Wine>(server.name(), server.width(), server.height());
}

}  // namespace e2e
