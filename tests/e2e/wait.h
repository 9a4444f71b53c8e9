// The tests' one way to wait: look until what is expected is there, with a
// deadline that only a fault reaches, and say how long it took. Never a wait
// for a quiet time.
#pragma once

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
// `step` between looks; it looks at least once.
template <class Ready>
Waited wait_until(Ready&& ready, std::chrono::milliseconds deadline,
                  std::chrono::milliseconds step = 10ms) {
  const auto begin = Clock::now();
  for (;;) {
    const bool now = ready();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
    if (now || took >= deadline) return {now, took};
    std::this_thread::sleep_for(step);  // between looks, not a condition
  }
}

}  // namespace e2e
