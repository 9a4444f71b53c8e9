// The Linux build on a plain X server: a top-level window of its own.
#include "platform.h"

namespace e2e {
namespace {

class X11 : public Platform {
 public:
  explicit X11(std::string display) : display_(std::move(display)) {}
  std::unique_ptr<Process> start(const Environment& env,
                                 const std::string& stdout_path) const override {
    Environment all{{"DISPLAY", display_}};
    for (const auto& [k, v] : env) all[k] = v;
    return std::make_unique<Process>(std::vector<std::string>{LIFETOY_PROGRAM}, all, stdout_path);
  }
  bool framed() const override { return false; }

 private:
  std::string display_;
};

}  // namespace

double screen_scale() { return 1; }

std::unique_ptr<Platform> make_platform(const XServer& server) {
  return std::make_unique<X11>(server.name());
}

}  // namespace e2e
