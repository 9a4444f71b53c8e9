#include "xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "process.h"
#include "wait.h"

namespace e2e {

XServer::XServer(int width, int height, const std::string& fbdir) : width_(width), height_(height) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The server goes with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                     screen, "-nolisten",  "tcp", "-noreset"};
    if (!fbdir.empty()) args.insert(args.end(), {"-fbdir", fbdir});
    auto c_args = c_strings(args);
    execvp("Xvfb", c_args.data());
    _exit(127);
  }
  close(fds[1]);
  // The display's number, as the server writes it once it takes
  // connections. poll() itself waits here, for the pipe, up to a tenth of a
  // second at a time, and a closed pipe ends the wait at once: not a look
  // and a sleep, as wait_until() does.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + 10s;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    if (poll(&p, 1, 100) > 0) {
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    throw std::runtime_error("Xvfb did not start (is it installed?)");
  }
  name_ = ':';
  name_ += number.substr(0, number.find('\n'));
}

std::unique_ptr<XServer> XServer::attach(std::string name, int width, int height) {
  std::unique_ptr<XServer> s(new XServer);
  s->name_ = std::move(name);
  s->width_ = width;
  s->height_ = height;
  return s;
}

bool XServer::running() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
    pid_ = -1;  // reaped: nothing left to stop
    ended_ = true;
  }
  return !ended_;
}

XServer::~XServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace e2e
