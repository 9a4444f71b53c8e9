#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace e2e {

// The end of this process, by whatever means, closes the only writing end
// of a pipe that the child reads. The child leaves the process group, so
// that a Ctrl-C or a group's kill that ends the tests does not end it first.
void remove_after_exit(const std::filesystem::path& path) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    dup2(fds[0], STDIN_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    // Nothing of the tests' (X connections, servers' pipes) is kept open.
    close_range(3, ~0U, 0);
    char c;
    ssize_t n;
    do {
      n = read(STDIN_FILENO, &c, 1);
    } while (n > 0 || (n < 0 && errno == EINTR));
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    _exit(0);
  }
  close(fds[0]);
  // The writing end stays open in this process alone: CLOEXEC keeps it out
  // of every program the tests start.
}

TempDir::TempDir(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
  remove_after_exit(path);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::optional<std::string> value_after(const std::string& text, const std::string& lead, char end) {
  const size_t start = text.find(lead);
  if (start == std::string::npos) return std::nullopt;
  const size_t from = start + lead.size();
  const size_t stop = text.find(end, from);
  if (stop == std::string::npos) return std::nullopt;
  return text.substr(from, stop - from);
}

}  // namespace e2e
