#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace e2e {

namespace {

std::vector<std::string> merged_environment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      all.erase(k);
    } else {
      all[k] = v;
    }
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, const std::string& stdout_path) {
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = merged_environment(env);
  auto c_args = c_strings(args);
  auto c_envs = c_strings(envs);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    // A new process group, so that whatever it starts goes with it; and a
    // program left running (its loop keeps a core busy) goes with the test.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execve(c_args[0], c_args.data(), c_envs.data());
    _exit(127);
  }
}

Process::~Process() {
  if (!result_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Process::reap() {
  if (result_) return true;
  int status = 0;
  rusage usage{};
  if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
  ExitResult e;
  e.exited = true;
  e.max_rss_kb = usage.ru_maxrss;
  if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
  result_ = e;
  return true;
}

ExitResult Process::wait(std::chrono::milliseconds timeout) {
  if (!wait_until([&] { return reap(); }, timeout, 5ms)) return {};
  return *result_;
}

bool Process::running() { return !wait(0ms).exited; }

void Process::await_end(std::chrono::milliseconds grace) {
  // The whole group, not the first process alone: a compositor run by a
  // wrapper (its session bus's) cleans up after the wrapper has gone. The
  // first process is reaped as it ends, since it counts in its group until
  // then.
  const auto group_gone = [&] {
    // A member orphaned on its way out stays in the group, as a zombie,
    // until its new parent reaps it: this process, where it is a subreaper
    // (PR_SET_CHILD_SUBREAPER), once the first process is reaped.
    if (reap()) {
      while (waitpid(-pid_, nullptr, WNOHANG) > 0) {
      }
    }
    return kill(-pid_, 0) != 0;
  };
  if (wait_until(group_gone, grace)) return;
  kill(-pid_, SIGKILL);
}

}  // namespace e2e
