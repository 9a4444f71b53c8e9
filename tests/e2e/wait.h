// The tests' one way to wait: look until what is expected is there, with a
// deadline that only a fault reaches, and say how long it took. Never a wait
// for a quiet time.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Waited {
  bool ready = false;  // false: the deadline passed first
  std::chrono::milliseconds took{0};
  explicit operator bool() const { return ready; }
};

// Calls `ready` until it returns true or `deadline` has passed, sleeping
// `step` between looks; it looks at least once. With `longest`, the step
// doubles after each look up to that: what comes at once is still seen at
// once, while a long wait (a program starting) leaves the cores to what it
// waits for.
template <class Ready>
Waited wait_until(Ready&& ready, std::chrono::milliseconds deadline,
                  std::chrono::milliseconds step = 10ms, std::chrono::milliseconds longest = 0ms) {
  const auto begin = Clock::now();
  for (;;) {
    const bool now = ready();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
    if (now || took >= deadline) return {now, took};
    std::this_thread::sleep_for(step);  // between looks, not a condition
    if (step < longest) step = std::min(step * 2, longest);
  }
}

}  // namespace e2e
