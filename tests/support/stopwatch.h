// The time a test has taken since the watch was made, in milliseconds: for
// the bounds on calls that must return soon (a cancel, an abort).
#pragma once

#include <chrono>

namespace dltest {

// How soon an abort or cancel must end the call it interrupts. Far below
// every time-out the tests set (10 s and more), so a call that waits for
// its time-out instead of the abort still fails, and loose enough for a
// sanitizer build on a loaded machine.
constexpr long long kPromptBoundMs = 5000;

class Stopwatch {
 public:
  long long ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace dltest
