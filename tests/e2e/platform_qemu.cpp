// A build for another processor, run by qemu's user-mode emulator against
// the libraries of that processor's root tree (LIFETOY_SYSROOT); otherwise
// as the Linux build on a plain X server. LIFETOY_PROGRAM names the program.
#include "platform.h"

namespace e2e {
namespace {

class Qemu : public Platform {
 public:
  explicit Qemu(std::string display) : display_(std::move(display)) {}
  std::unique_ptr<Process> start(const Environment& env,
                                 const std::string& stdout_path) const override {
    std::vector<std::string> argv{LIFETOY_QEMU, "-L", LIFETOY_SYSROOT};
    Environment all{{"DISPLAY", display_}};
    for (const auto& [k, v] : env) {
      // The emulator hands its own environment to the program, but a
      // preloaded library is for the program alone.
      if (k == "LD_PRELOAD") {
        argv.insert(argv.end(), {"-E", k + "=" + v});
      } else {
        all[k] = v;
      }
    }
    argv.push_back(program_);
    return std::make_unique<Process>(argv, all, stdout_path);
  }
  bool framed() const override { return false; }
  // Emulation is several times slower than the machine.
  std::chrono::milliseconds start_timeout() const override { return std::chrono::seconds(30); }

 private:
  std::string display_;
  std::string program_ = setting("LIFETOY_PROGRAM", LIFETOY_PROGRAM);
};

}  // namespace

double screen_scale() { return 1; }

std::unique_ptr<Platform> make_platform(const XServer& server) {
  return std::make_unique<Qemu>(server.name());
}

std::unique_ptr<Platform> attach_platform(const XServer& server, const Environment&) {
  return std::make_unique<Qemu>(server.name());
}

}  // namespace e2e
