// The Linux build on a plain X server: a top-level window of its own.
// LIFETOY_PROGRAM names the program (by default, this build's).
#include <unistd.h>

#include "platform.h"
#include "xclient.h"

namespace e2e {
namespace {

class X11 : public Platform {
 public:
  explicit X11(std::string display) : display_(std::move(display)) {}
  std::unique_ptr<Process> start(const Environment& env,
                                 const std::string& stdout_path) const override {
    state_dpi(display_, "", getuid());
    Environment all{{"DISPLAY", display_}};
    for (const auto& [k, v] : env) all[k] = v;
    return std::make_unique<Process>(std::vector<std::string>{program_}, all, stdout_path);
  }
  bool framed() const override { return false; }

 private:
  std::string display_;
  std::string program_ = setting("LIFETOY_PROGRAM", LIFETOY_PROGRAM);
};

}  // namespace

double screen_scale() { return 1; }

std::unique_ptr<Platform> make_platform(const XServer& server) {
  return std::make_unique<X11>(server.name());
}

std::unique_ptr<Platform> attach_platform(const XServer& server, const Environment&) {
  return std::make_unique<X11>(server.name());
}

}  // namespace e2e
