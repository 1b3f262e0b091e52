// The HTTP test server: sockets, TLS, request parsing and the answers with
// their injected faults.
#include "http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace http_test {

namespace {

// Request heads larger than kMaxRequestHead end the connection. Body writes go out in pieces of at
// most kSlice. Every waiting loop wakes every kPollMs to check whether the server is stopping.
constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr size_t kSlice = 64 * 1024;
constexpr int kPollMs = 50;

// ASCII case-insensitive comparison, used for header names and for the Connection value.
bool equals_no_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Strips leading blanks and tabs, and trailing blanks, tabs, CR and LF. A text made only of blanks
// gives an empty string.
std::string trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// Standard base64 with '=' padding, used for the expected Proxy-Authorization value. For example,
// "ab" is 0x616200, whose 6-bit groups 24, 22 and 8 give "YWI=".
std::string base64(const std::string& text) {
  static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Full groups of three bytes. The one or two bytes left over are padded below.
  for (; i + 2 < text.size(); i += 3) {
    uint32_t v = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8) | uint8_t(text[i + 2]);
    out += kTable[v >> 18];
    out += kTable[(v >> 12) & 63];
    out += kTable[(v >> 6) & 63];
    out += kTable[v & 63];
  }
  if (i + 1 == text.size()) {
    uint32_t v = uint8_t(text[i]) << 16;
    out += kTable[v >> 18];
    out += kTable[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == text.size()) {
    uint32_t v = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8);
    out += kTable[v >> 18];
    out += kTable[(v >> 12) & 63];
    out += kTable[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Any status not listed gets the phrase "Status", so 503 goes out as "503 Status".
const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// "bytes=K-" or "bytes=K-L"; false for anything else.
bool parse_range(const std::string& value, uint64_t* first, uint64_t* last, bool* has_last) {
  // "bytes=100-" gives first 100 with no last, and "bytes=100-199" gives last 199. A suffix range
  // "bytes=-500" fails because the dash is at 6. A reversed range such as "bytes=5-3" fails, and a
  // number stoull cannot parse also fails.
  std::string v = trim(value);
  if (v.compare(0, 6, "bytes=") != 0) return false;
  size_t dash = v.find('-', 6);
  if (dash == std::string::npos || dash == 6) return false;
  try {
    *first = std::stoull(v.substr(6, dash - 6));
    *has_last = dash + 1 < v.size();
    if (*has_last) *last = std::stoull(v.substr(dash + 1));
  } catch (...) {
    return false;
  }
  return !*has_last || *last >= *first;
}

}  // namespace

// Returns the first match. An absent header and an empty one both give an empty string; has_header
// tells them apart.
std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& h : headers)
    if (equals_no_case(h.first, name)) return h.second;
  return std::string();
}

bool RecordedRequest::has_header(const std::string& name) const {
  for (const auto& h : headers)
    if (equals_no_case(h.first, name)) return true;
  return false;
}

// One accepted connection, plain or TLS, with reads and writes that give
// up when the server stops.
struct HttpTestServer::Connection {
  // stopping refers to the server's flag, so a Connection must not outlive its server. The fd and
  // ssl are released by serve, not here.
  Connection(int socket, SSL* tls, const std::atomic<bool>& stop)
      : fd(socket), ssl(tls), stopping(stop) {}

  int fd;
  SSL* ssl;
  const std::atomic<bool>& stopping;

  // Polls until the socket is ready, the server stops, or poll fails. EINTR is retried. A ready
  // result also covers error or hang-up events, which the caller then meets on its next read or
  // write.
  bool wait(short events) {
    while (!stopping.load()) {
      pollfd p{fd, events, 0};
      int r = ::poll(&p, 1, kPollMs);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
    return false;
  }

  // After a TLS call that returned r: waits for the socket state the TLS
  // layer asks for; false on any other outcome (an error, a closed peer).
  bool wait_tls(int r) {
    // Accepted sockets are non-blocking, so TLS calls routinely ask to wait for readability or
    // writability. Any other result ends the connection.
    const int e = SSL_get_error(ssl, r);
    if (e == SSL_ERROR_WANT_READ) return wait(POLLIN);
    if (e == SSL_ERROR_WANT_WRITE) return wait(POLLOUT);
    return false;
  }

  bool handshake() {
    for (;;) {
      int r = SSL_accept(ssl);
      if (r == 1) return true;
      if (!wait_tls(r)) return false;
    }
  }

  // Some bytes into data; 0 at the end of the stream or on failure.
  size_t read_some(char* data, size_t size) {
    for (;;) {
      if (stopping.load()) return 0;
      if (ssl) {
        int r = SSL_read(ssl, data, static_cast<int>(size));
        if (r > 0) return static_cast<size_t>(r);
        if (!wait_tls(r)) return 0;
      } else {
        ssize_t r = ::recv(fd, data, size, 0);
        if (r > 0) return static_cast<size_t>(r);
        if (r == 0) return 0;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
          if (!wait(POLLIN)) return 0;
        } else {
          return 0;
        }
      }
    }
  }

  bool write_all(const char* data, size_t size) {
    while (size > 0) {
      if (stopping.load()) return false;
      if (ssl) {
        // Each TLS write is capped at 1 MiB because SSL_write takes an int length.
        int r = SSL_write(ssl, data, static_cast<int>(std::min<size_t>(size, 1 << 20)));
        if (r > 0) {
          data += r;
          size -= static_cast<size_t>(r);
          continue;
        }
        if (!wait_tls(r)) return false;
      } else {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
        ssize_t r = ::send(fd, data, size, MSG_NOSIGNAL);
        if (r > 0) {
          data += r;
          size -= static_cast<size_t>(r);
        } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
          if (!wait(POLLOUT)) return false;
        } else {
          return false;
        }
      }
    }
    return true;
  }
  bool write_all(const std::string& text) { return write_all(text.data(), text.size()); }

  // Holds the connection without sending until the server stops or the
  // client goes away.
  void stall() {
    while (!stopping.load()) {
      pollfd p{fd, POLLIN, 0};
      int r = ::poll(&p, 1, kPollMs);
      if (r > 0) {
        char byte;
        // Peeks without consuming, so more requests from the client do not end the stall, but its
        // hang-up does. Because the peeked data is never drained, the sleep keeps the loop from
        // spinning.
        ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
        if (p.revents & (POLLHUP | POLLERR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      }
    }
  }

  // A zero-second linger makes the close that serve does later send RST instead of FIN. This
  // method does not close the socket itself.
  void reset() {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }

  void close_gracefully() {
    // Sends TLS close-notify, if any, and a FIN half-close. The descriptor stays open until serve
    // closes it.
    if (ssl) SSL_shutdown(ssl);
    ::shutdown(fd, SHUT_WR);
  }
};

HttpTestServer::HttpTestServer() {
  std::signal(SIGPIPE, SIG_IGN);  // TLS writes to a client that has gone
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("test server: socket");
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free loopback port, which getsockname reads back. The wake pipe
  // lets stop() interrupt the acceptor's endless poll. The acceptor thread starts last, once every
  // member it reads is set.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0)
    throw std::runtime_error("test server: bind/listen");
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("test server: pipe");
  scenarios_["/cgi-bin/redirect.cgi"] = Scenario::parse("body=OK type=text/plain");
  acceptor_ = std::thread([this] { accept_loop(); });
}

// Delegates first, so the listener and acceptor are already running. The object counts as
// constructed once the delegated constructor finishes, so the destructor runs after this throw.
// Since stop() returns at once the second time, that destructor only frees the context.
HttpTestServer::HttpTestServer(const TestPki& pki, TestCert cert) : HttpTestServer() {
  ssl_context_ = SSL_CTX_new(TLS_server_method());
  if (!ssl_context_ || SSL_CTX_use_certificate(ssl_context_, pki.certificate(cert)) != 1 ||
      SSL_CTX_use_PrivateKey(ssl_context_, pki.server_key()) != 1) {
    stop();
    throw std::runtime_error("test server: TLS set-up");
  }
}

HttpTestServer::~HttpTestServer() {
  stop();
  if (ssl_context_) SSL_CTX_free(ssl_context_);
}

std::string HttpTestServer::url(const std::string& path) const {
  return std::string(https() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpTestServer::set_scenario(const std::string& path, const Scenario& scenario) {
  // Replaces any earlier scenario for the path. Keys are bare paths, because scenario_for drops
  // the query before looking them up.
  std::lock_guard<std::mutex> lock(mutex_);
  scenarios_[path] = scenario;
}

void HttpTestServer::set_scenario(const std::string& path, const std::string& knobs) {
  set_scenario(path, Scenario::parse(knobs));
}

void HttpTestServer::require_proxy_credentials(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  // From now on, every proxied request, whether absolute-form or CONNECT, must carry exactly this
  // header value or it gets a 407.
  proxy_authorization_ = "Basic " + base64(user + ":" + password);
}

std::vector<RecordedRequest> HttpTestServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t HttpTestServer::request_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

bool HttpTestServer::wait_for_requests(size_t count, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // True as soon as at least count requests are recorded, false on timeout. The count includes
  // requests recorded before the call, unless clear_requests ran.
  return recorded_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                            [&] { return requests_.size() >= count; });
}

void HttpTestServer::clear_requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void HttpTestServer::record(const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  // Wakes wait_for_requests. Requests are recorded before their answer is written, so waiters see
  // them even when the write fails.
  recorded_.notify_all();
}

Scenario HttpTestServer::scenario_for(const std::string& path) const {
  // "/file?x=1" uses the scenario of "/file". A path with no scenario gets a plain-text 404. The
  // copy returned means a later set_scenario cannot change an answer already in progress.
  std::string bare = path.substr(0, path.find('?'));
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = scenarios_.find(bare);
  if (it != scenarios_.end()) return it->second;
  return Scenario::parse("status=404 body=not-found type=text/plain");
}

void HttpTestServer::stop() {
  // The exchange makes every call after the first return at once. The acceptor is joined before
  // the sockets are shut down, so no new worker can appear afterwards. Workers are joined outside
  // the mutex, because they take it in record and in serve.
  if (stopping_.exchange(true)) return;
  if (wake_pipe_[1] >= 0) {
    char byte = 1;
    (void)!::write(wake_pipe_[1], &byte, 1);
  }
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  if (listener_ >= 0) ::close(listener_);
  for (int& fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  listener_ = -1;
}

void HttpTestServer::accept_loop() {
  while (!stopping_.load()) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    // Blocks until a connection arrives or the wake pipe is written. The accepted socket is made
    // non-blocking, which the Connection loops rely on.
    if (::poll(fds, 2, -1) <= 0) continue;
    if (fds[1].revents) break;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    connections_.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex_);
    open_fds_.insert(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpTestServer::serve(int fd) {
  SSL* ssl = nullptr;
  // With a TLS context every connection is TLS, and a failed handshake closes it without reading
  // any request. pending carries bytes read past one request over to the next on a kept-alive
  // connection.
  if (ssl_context_) {
    ssl = SSL_new(ssl_context_);
    SSL_set_fd(ssl, fd);
  }
  Connection connection(fd, ssl, stopping_);
  if (!ssl || connection.handshake()) {
    std::string pending;
    while (serve_one(connection, pending)) {
    }
  }
  if (ssl) SSL_free(ssl);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The fd is dropped from open_fds_ before it is closed, so stop() never shuts down a reused
    // descriptor number.
    open_fds_.erase(fd);
  }
  ::close(fd);
}

// A CONNECT tunnel, to loopback targets only: relays bytes both ways until
// either side closes or the server stops.
void HttpTestServer::tunnel(Connection& c, RecordedRequest& request, const std::string& pending) {
  size_t colon = request.target.rfind(':');
  int port = colon == std::string::npos ? 0 : std::atoi(request.target.c_str() + colon + 1);
  std::string host = request.target.substr(0, colon);
  int target = -1;
  if ((host == "127.0.0.1" || host == "localhost") && port > 0 && port < 65536) {
    target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(target);
      target = -1;
    }
  }
  // The CONNECT is recorded with the status it gets, before the reply is written.
  request.answered = target >= 0 ? 200 : 502;
  record(request);
  if (target < 0) {
    c.write_all("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  if (c.write_all("HTTP/1.1 200 Connection established\r\n\r\n") &&
      (pending.empty() || ::send(target, pending.data(), pending.size(), MSG_NOSIGNAL) >= 0)) {
    char buffer[16384];
    while (!stopping_.load()) {
      pollfd fds[2] = {{c.fd, POLLIN, 0}, {target, POLLIN, 0}};
      // Polls with a timeout so a stopping server is noticed. The relay ends when either side
      // closes or a send fails.
      if (::poll(fds, 2, kPollMs) < 0) break;
      if (fds[0].revents) {
        ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0 || ::send(target, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) < 0) break;
      }
      if (fds[1].revents) {
        ssize_t n = ::recv(target, buffer, sizeof buffer, 0);
        if (n <= 0 || !c.write_all(buffer, static_cast<size_t>(n))) break;
      }
    }
  }
  ::close(target);
}

// Answers one request; false when the connection is to end.
bool HttpTestServer::serve_one(Connection& c, std::string& pending) {
  size_t end;
  while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
    // A head that outgrows the limit, or starts with anything but an uppercase letter, ends the
    // connection without an answer.
    if (pending.size() > kMaxRequestHead) return false;
    // Not a request line (a TLS hello on the plain port, say): hang up.
    if (!pending.empty() && !std::isupper(static_cast<unsigned char>(pending[0]))) return false;
    char buffer[4096];
    size_t n = c.read_some(buffer, sizeof buffer);
    if (n == 0) return false;
    pending.append(buffer, n);
  }
  RecordedRequest request;
  // raw holds exactly the head, blank line included. Any bytes after it stay in pending and are
  // read as the start of the next request.
  request.raw = pending.substr(0, end + 4);
  pending.erase(0, end + 4);

  size_t line_end = request.raw.find("\r\n");
  std::string line = request.raw.substr(0, line_end);
  size_t s1 = line.find(' ');
  size_t s2 = line.find(' ', s1 == std::string::npos ? 0 : s1 + 1);
  // A request line with fewer than two spaces ends the connection without an answer or a record.
  if (s1 == std::string::npos || s2 == std::string::npos) return false;
  request.method = line.substr(0, s1);
  request.target = line.substr(s1 + 1, s2 - s1 - 1);
  size_t pos = line_end + 2;
  // Header lines without a colon are skipped. Values are trimmed, names are kept as sent.
  while (pos < end) {
    size_t next = request.raw.find("\r\n", pos);
    std::string header = request.raw.substr(pos, next - pos);
    size_t colon = header.find(':');
    if (colon != std::string::npos)
      request.headers.emplace_back(header.substr(0, colon), trim(header.substr(colon + 1)));
    pos = next + 2;
  }
  request.path = request.target;
  if (request.target.compare(0, 7, "http://") == 0) {
    request.via_proxy = true;
    size_t slash = request.target.find('/', 7);
    request.path = slash == std::string::npos ? "/" : request.target.substr(slash);
  } else if (request.method == "CONNECT") {
    request.via_proxy = true;
  }

  std::string expected_authorization;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_authorization = proxy_authorization_;
  }
  // Credentials are checked only when require_proxy_credentials has set them, by exact string
  // comparison.
  if (request.via_proxy && !expected_authorization.empty() &&
      request.header("Proxy-Authorization") != expected_authorization) {
    static const char kPage[] = "<html><body>Proxy login required</body></html>";
    request.answered = 407;
    record(request);
    std::string answer = std::string("HTTP/1.1 407 ") + reason_of(407) +
                         "\r\nProxy-Authenticate: Basic realm=\"Test Proxy\"\r\n"
                         "Content-Type: text/html\r\nContent-Length: " +
                         std::to_string(sizeof kPage - 1) + "\r\n\r\n" + kPage;
    // After a 407 the connection stays open for a retry, unless the request was a CONNECT.
    return c.write_all(answer) && request.method != "CONNECT";
  }
  if (request.method == "CONNECT") {
    tunnel(c, request, pending);
    // A tunnel uses up the connection, so serving stops after it.
    return false;
  }

  Scenario scenario = scenario_for(request.path);
  if (scenario.stall_headers) {
    // The request is recorded but never answered.
    record(request);
    c.stall();
    return false;
  }

  // Work out status, the part of the payload to send, and the headers.
  int status = scenario.status;
  uint64_t size = scenario.size();
  uint64_t first = 0;
  uint64_t count = size;
  std::string content_range;
  std::string range = request.header("Range");
  std::string if_range = request.header("If-Range");
  // A Range is honoured only for a 200 scenario with ranges on. A non-empty If-Range must equal
  // the ETag, or a non-empty Last-Modified, exactly; otherwise the whole body is sent with 200.
  bool range_allowed = status == 200 && scenario.ranges && !range.empty();
  if (range_allowed && !if_range.empty())
    range_allowed = if_range == scenario.etag || (!scenario.last_modified.empty() &&
                                                  if_range == scenario.last_modified);
  uint64_t range_first = 0, range_last = 0;
  bool has_last = false;
  // Any Range header at all, even one that does not parse, gets a 416 naming the knob's N. This
  // ignores If-Range and the ranges flag.
  if (status == 200 && scenario.range_not_satisfiable >= 0 && !range.empty()) {
    // Whatever If-Range says.
    status = 416;
    count = 0;
    content_range = "bytes */" + std::to_string(scenario.range_not_satisfiable);
  } else if (range_allowed && parse_range(range, &range_first, &range_last, &has_last)) {
    if (range_first >= size) {
      status = 416;
      count = 0;
      content_range = "bytes */" + std::to_string(size);
    } else {
      uint64_t last = has_last ? std::min(range_last, size - 1) : size - 1;
      status = 206;
      first = range_first;
      count = last - first + 1;
      content_range = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                      std::to_string(size);
      // The headers still name the requested range, but the whole payload is sent from byte 0, and
      // Content-Length announces its full size.
      if (scenario.overlong_range) {
        first = 0;
        count = size;
      }
    }
  }
  bool head = request.method == "HEAD";
  // Every body fault, a missing length, or a client asking to close makes the server close after
  // this answer and say so.
  bool closes = scenario.no_length || scenario.truncate_at >= 0 || scenario.drop_at >= 0 ||
                scenario.stall_at >= 0 || equals_no_case(request.header("Connection"), "close");

  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) + "\r\n";
  if (!scenario.content_type.empty()) answer += "Content-Type: " + scenario.content_type + "\r\n";
  // Chunked encoding takes precedence over Content-Length. A truncated body still announces the
  // full count.
  if (scenario.chunked)
    answer += "Transfer-Encoding: chunked\r\n";
  else if (!scenario.no_length)
    answer += "Content-Length: " + std::to_string(count) + "\r\n";
  if (!content_range.empty()) answer += "Content-Range: " + content_range + "\r\n";
  // Accept-Ranges is sent whenever ranges are on, whatever the status.
  if (scenario.ranges) answer += "Accept-Ranges: bytes\r\n";
  if (!scenario.etag.empty()) answer += "ETag: " + scenario.etag + "\r\n";
  if (!scenario.last_modified.empty()) answer += "Last-Modified: " + scenario.last_modified + "\r\n";
  if (!scenario.location.empty()) answer += "Location: " + scenario.location + "\r\n";
  // Extra headers are appended as given, after the standard ones, which is how a second
  // Content-Length gets through.
  for (const auto& h : scenario.headers) answer += h.first + ": " + h.second + "\r\n";
  if (closes) answer += "Connection: close\r\n";
  answer += "\r\n";
  request.answered = status;
  record(request);
  if (!c.write_all(answer)) return false;
  // A HEAD request gets headers only, and keeps the connection unless it closes.
  if (head) return !closes;

  // The body, with its faults.
  uint64_t limit = count;
  // limit is the smallest of count and each fault offset inside the body. With count 1000,
  // truncate=10 sends 10 bytes, while drop=4096 cuts nothing and the body ends normally.
  auto cut = [&](int64_t at) {
    if (at >= 0 && static_cast<uint64_t>(at) < limit) limit = static_cast<uint64_t>(at);
  };
  cut(scenario.truncate_at);
  cut(scenario.drop_at);
  cut(scenario.stall_at);
  uint64_t sent = 0;
  auto started = std::chrono::steady_clock::now();
  while (sent < limit) {
    size_t slice = static_cast<size_t>(std::min<uint64_t>(kSlice, limit - sent));
    if (scenario.throttle_bps > 0)
      slice = static_cast<size_t>(std::min<uint64_t>(slice, std::max<uint64_t>(1, scenario.throttle_bps / 20)));
    std::string piece = scenario.payload(first + sent, slice);
    // An empty piece means the payload has run out, so the body ends early.
    if (piece.empty()) break;
    if (scenario.chunked) {
      char size_line[32];
      // Each chunk is its hex length line, the data, then CRLF.
      std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
      piece = size_line + piece + "\r\n";
    }
    if (!c.write_all(piece)) return false;
    sent += slice;
    if (scenario.throttle_bps > 0) {
      // The server waits until the bytes sent fit the rate: 500 bytes at 10000 bytes per second
      // are due 50 ms after the start. It sleeps in 5 ms steps so a stop cuts the wait short.
      auto due = started + std::chrono::microseconds(sent * 1000000 / scenario.throttle_bps);
      while (std::chrono::steady_clock::now() < due && !stopping_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // A fault fires only if its offset set the limit. When offsets tie, stall is checked first, then
  // drop, then truncate. No fault sends the closing chunk.
  if (scenario.stall_at >= 0 && limit == static_cast<uint64_t>(scenario.stall_at)) {
    c.stall();
    return false;
  }
  if (scenario.drop_at >= 0 && limit == static_cast<uint64_t>(scenario.drop_at)) {
    c.reset();
    return false;
  }
  if (scenario.truncate_at >= 0 && limit == static_cast<uint64_t>(scenario.truncate_at)) {
    c.close_gracefully();
    return false;
  }
  if (scenario.chunked && !c.write_all("0\r\n\r\n")) return false;
  if (closes) {
    // abrupt affects only TLS connections: neither close-notify nor FIN is sent, and serve's close
    // simply ends the socket.
    if (!(c.ssl && scenario.tls_abrupt_close)) c.close_gracefully();
    return false;
  }
  // The connection is kept alive, and serve calls again with whatever remains in pending.
  return true;
}

}  // namespace http_test
