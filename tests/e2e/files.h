// The tests' scratch files: a temporary folder that goes with its object,
// and with the tests' process however that ends (even killed), and reading a
// file whole and a value out of it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace e2e {

// Removes `path`, a folder and all in it, once this process has ended,
// however it ends, even killed: a child process of its own waits for that.
void remove_after_exit(const std::filesystem::path& path);

// A scratch directory under the system's temporary folder, named
// `prefix`-XXXXXX, gone with the object. Should the test's process be
// killed first (a test's time-out is a kill), it still goes, as soon as
// the process has ended.
struct TempDir {
  explicit TempDir(const std::string& prefix = "lifetoy-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
};

// The whole content of a file; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// What follows the first `lead` in `text`, up to the next `end`; nothing
// when there is no `lead`, or no `end` after it yet (a file still being
// written).
std::optional<std::string> value_after(const std::string& text, const std::string& lead, char end);

}  // namespace e2e
