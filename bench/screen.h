// What the benchmarks of what a user feels share (e2e_bench.cpp for the
// desktop, web_bench.cpp for the browser): the X server's framebuffer read
// directly, a press timed from the moment it is sent until its picture
// shows, percentiles, and the table printed, the program's figure beside
// its floor's and their ratio, or the program's alone.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame.h"
#include "wait.h"

namespace bench {

using Ms = std::chrono::duration<double, std::milli>;
using e2e::Clock;

// Xvfb's framebuffer, mapped from the file it keeps with -fbdir: reading it
// does not queue behind the programs' own requests as XGetImage would.
class Framebuffer {
 public:
  explicit Framebuffer(const std::filesystem::path& file) {
    fd_ = open(file.c_str(), O_RDONLY);
    struct stat st = {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) throw std::runtime_error("no framebuffer file");
    size_ = static_cast<size_t>(st.st_size);
    base_ = static_cast<const unsigned char*>(mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0));
    // An XWD file: a header of big-endian 32-bit fields, a colour map, pixels.
    auto field = [&](int i) {
      const unsigned char* p = base_ + 4 * i;
      return static_cast<std::uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
    };
    const std::uint32_t header = field(0), ncolors = field(19);
    stride_ = field(12);
    if (field(11) != 32) throw std::runtime_error("framebuffer is not 32 bits per pixel");
    pixels_ = base_ + header + ncolors * 12;
  }
  ~Framebuffer() {
    munmap(const_cast<unsigned char*>(base_), size_);
    close(fd_);
  }
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;
  std::uint32_t at(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, pixels_ + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) * 4, 4);
    return v & 0xFFFFFFu;
  }
  // A copy of a rectangle, to compare against later.
  std::vector<std::uint32_t> region(int x0, int y0, int w, int h) const {
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<size_t>(w * h));
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) out.push_back(at(x, y));
    return out;
  }
  e2e::Frame frame(int x0, int y0, int w, int h) const { return {w, h, region(x0, y0, w, h)}; }

 private:
  int fd_ = -1;
  size_t size_ = 0;
  std::uint32_t stride_ = 0;
  const unsigned char* base_ = nullptr;
  const unsigned char* pixels_ = nullptr;
};

struct Rect {
  int x, y, w, h;
};

// One held press: from the press (flushed) to the first read showing a
// change in `on_screen` (the screen's pixels), then the release.
template <class Press>
double one_press(const Framebuffer& fb, const Rect& on_screen, const Press& press,
                 const char* what) {
  const auto read = [&] { return fb.region(on_screen.x, on_screen.y, on_screen.w, on_screen.h); };
  const auto before = read();
  const auto t0 = Clock::now();
  press(true);
  while (read() == before) {
    if (Clock::now() - t0 > std::chrono::seconds(2)) {
      press(false);
      throw std::runtime_error(std::string(what) + " never showed");
    }
    // A short nap leaves the cores to the X server and the library's input
    // thread, which a spinning reader would compete with on a small machine.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  const double ms = Ms(Clock::now() - t0).count();
  press(false);
  return ms;
}

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i =
      std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

inline double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The table, in Markdown: a measure a row, the program, the floor and the
// ratio program / floor.
inline void table_header() {
  std::printf("| %-36s | %13s | %13s | %6s |\n", "measure", "program", "floor", "ratio");
  std::printf("|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(15, '-').c_str(),
              std::string(15, '-').c_str(), std::string(8, '-').c_str());
}

inline void table_row(const char* what, double a, double b, const char* unit) {
  std::printf("| %-36s | %9.2f %-3s | %9.2f %-3s | %6.2f |\n", what, a, unit, b, unit,
              b > 0 ? a / b : 0.0);
}

// A figure of the program's alone, such as its excess over the floor.
inline void table_value(const char* what, double a, const char* unit) {
  std::printf("| %-36s | %9.2f %-3s | %13s | %6s |\n", what, a, unit, "", "");
}

// The median, the tail and the maximum of one kind of press.
inline void latency_rows(const char* what, const char* presses, const std::vector<double>& a,
                         const std::vector<double>& b) {
  char label[64];
  std::snprintf(label, sizeof label, "%s median (%zu %s)", what, a.size(), presses);
  table_row(label, percentile(a, 0.5), percentile(b, 0.5), "ms");
  for (const auto& [name, p] : {std::pair{"90th percentile", 0.9},
                                std::pair{"99th percentile", 0.99}, std::pair{"max", 1.0}}) {
    std::snprintf(label, sizeof label, "%s %s", what, name);
    table_row(label, percentile(a, p), percentile(b, p), "ms");
  }
}

}  // namespace bench
