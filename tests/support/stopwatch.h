// The time a test has taken since the watch was made, in milliseconds: for
// the bounds on calls that must return soon (a cancel, an abort).
#pragma once

#include <chrono>

namespace dltest {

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
