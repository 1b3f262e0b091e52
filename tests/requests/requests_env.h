// Shared set-up of the request suites: a throw-away home (settings roots
// included), no proxy taken from the machine's environment, and a clock for
// the bounds on calls that abort a transfer.
#pragma once

#include "downloader_test_home.h"
#include "stopwatch.h"

namespace requests_test {

class RequestsEnvironment {
 public:
  RequestsEnvironment() { home_.unset_proxies(); }
  dltest::TestHome& home() { return home_; }

 private:
  dltest::TestHome home_;
};

using dltest::Stopwatch;

}  // namespace requests_test
