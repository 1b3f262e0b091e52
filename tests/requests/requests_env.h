// Shared set-up of the request suites: a throw-away home (settings roots
// included), no proxy taken from the machine's environment, and a clock for
// the bounds on calls that abort a transfer.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "downloader_test_home.h"

namespace requests_test {

class RequestsEnvironment {
 public:
  RequestsEnvironment() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
      home_.set(name, std::nullopt);
  }
  dltest::TestHome& home() { return home_; }

 private:
  dltest::TestHome home_;
};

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

}  // namespace requests_test
