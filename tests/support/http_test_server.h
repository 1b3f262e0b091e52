// The HTTP test server: HTTP or HTTPS on 127.0.0.1 at an ephemeral port,
// answering each path by its Scenario (ranges, 200 in place of 206, 416, no
// length, chunked, truncated, drop or stall at byte N, throttle, any
// status, redirects), acting as a proxy that asks for credentials for
// requests in absolute form (and tunnelling CONNECT to loopback ports), and
// answering the closing report's endpoint
// "/cgi-bin/redirect.cgi" with "OK". It records every request, raw bytes
// included. Paths are matched without their query.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http_test_scenario.h"
#include "test_pki.h"

namespace http_test {

struct RecordedRequest {
  std::string raw;     // request line and headers, exactly as received, with the blank line
  std::string method;
  std::string target;  // as sent: origin form, or absolute form through the proxy
  std::string path;    // the target's path and query
  std::vector<std::pair<std::string, std::string>> headers;
  bool via_proxy = false;
  int answered = 0;    // the status the server answered, 0 when it stalled first

  // First header of that name (any case); empty when absent.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

class HttpTestServer {
 public:
  HttpTestServer();                                   // plain HTTP
  HttpTestServer(const TestPki& pki, TestCert cert);  // HTTPS with that certificate
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  uint16_t port() const { return port_; }
  bool https() const { return ssl_context_ != nullptr; }
  // "http://127.0.0.1:PORT" + path (https:// for an HTTPS server).
  std::string url(const std::string& path) const;

  void set_scenario(const std::string& path, const Scenario& scenario);
  void set_scenario(const std::string& path, const std::string& knobs);
  // Requests in absolute form must then carry Proxy-Authorization: Basic
  // for these credentials, or get a 407 with a page of the proxy's own.
  void require_proxy_credentials(const std::string& user, const std::string& password);

  std::vector<RecordedRequest> requests() const;
  size_t request_count() const;
  // Waits until at least count requests were recorded; false on time-out.
  bool wait_for_requests(size_t count, int timeout_ms) const;
  void clear_requests();
  // Connections accepted so far.
  size_t connection_count() const { return connections_.load(); }

  // Ends every connection (stalled ones too) and stops listening; the
  // destructor calls it.
  void stop();

 private:
  struct Connection;
  void accept_loop();
  void serve(int fd);
  bool serve_one(Connection& connection, std::string& pending);
  void tunnel(Connection& connection, RecordedRequest& request, const std::string& pending);
  Scenario scenario_for(const std::string& path) const;
  void record(const RecordedRequest& request);

  int listener_ = -1;
  int wake_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  SSL_CTX* ssl_context_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> connections_{0};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::map<std::string, Scenario> scenarios_;
  std::string proxy_authorization_;  // the expected header value, empty: no proxy check
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> workers_;
  std::set<int> open_fds_;
};

}  // namespace http_test
