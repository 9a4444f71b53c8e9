// The tests' X server: a private Xvfb on a free display, started here and
// gone with its object, or one another process started and keeps.
#pragma once

#include <memory>
#include <string>

namespace e2e {

// A private X server on a free display, gone with the object.
class XServer {
 public:
  // With `fbdir`, the server also keeps its framebuffer as a file there.
  XServer(int width, int height, const std::string& fbdir = "");
  // A server another process started and keeps: used, never stopped.
  static std::unique_ptr<XServer> attach(std::string name, int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Whether the server this object started still runs (an attached one is
  // not watched: true).
  bool running();

 private:
  XServer() = default;
  int pid_ = -1;
  bool ended_ = false;
  std::string name_;
  int width_ = 0, height_ = 0;
};

}  // namespace e2e
