// Shared set-up of the HTTP suites: a throw-away home, no proxy from the
// machine's environment, the test CA added to the trusted authorities, and
// small helpers for files and elapsed time.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "downloader_test_home.h"
#include "platform/http_transport.h"
#include "stopwatch.h"
#include "test_pki.h"

namespace http_test {

// One CA for the whole program: generating keys is the slow part.
inline const TestPki& shared_pki() {
  static TestPki pki;
  return pki;
}

class HttpEnvironment {
 public:
  HttpEnvironment() {
    home_.unset_proxies();
    home_.set("DOWNLOADER_EXTRA_CA_FILE", std::nullopt);
    dl::platform::set_additional_ca_file(shared_pki().ca_file());
  }
  ~HttpEnvironment() { dl::platform::set_additional_ca_file(std::string()); }

  dltest::TestHome& home() { return home_; }
  // Sends plain-http requests through the proxy at port.
  void use_proxy(uint16_t port) {
    home_.set("http_proxy", "http://127.0.0.1:" + std::to_string(port));
  }
  // Sends https requests through a CONNECT tunnel of the proxy at port.
  void use_https_proxy(uint16_t port) {
    home_.set("https_proxy", "http://127.0.0.1:" + std::to_string(port));
  }

 private:
  dltest::TestHome home_;
};

inline std::string read_file(const std::string& path) { return dltest::TestHome::read_file(path); }

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using dltest::Stopwatch;
using dltest::kPromptBoundMs;

}  // namespace http_test
