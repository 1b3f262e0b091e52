// The HTTP transport: the small internet API the HTTP library's session is
// written against. A transport session (one per download attempt) makes
// connections, a connection makes requests, a request is sent once and then
// answers status and header queries and hands out its body piece by piece.
// Every failure returns false (or null) and leaves its number in
// inet_last_error(); connect, name and TLS failures show when the request
// is sent. Destroying a session, from any thread, cancels what was opened
// from it: a call blocked on the network (or in the credential prompt)
// returns soon with a failure, and every later call fails at once.
//
// Only http and https are spoken (HTTP/1.1, no content encoding); the wire
// URL is built from the cracked parts. Redirects are followed with the
// request's headers kept, never from https to http. Proxies come from the
// environment (http_proxy, https_proxy, no_proxy). Certificates and host
// names are always checked against the system's trust store, to which
// set_additional_ca_file() may add one more authority.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/inet_errors.h"

namespace dl::platform {

// open_request flags.
constexpr uint32_t kInetFlagSecure = 0x00800000;       // speak https
constexpr uint32_t kInetFlagNoCacheWrite = 0x04000000;  // accepted; nothing is cached anyway
// add_headers flags.
constexpr uint32_t kInetAddHeaderAdd = 0x20000000;
constexpr uint32_t kInetAddHeaderReplace = 0x80000000;  // replaces a header of the same name

// Proxy-authentication prompt results (proxy_authentication_prompt).
constexpr uint32_t kInetPromptRetry = kInetForceRetry;  // credentials given: send again
constexpr uint32_t kInetPromptCancelled = kInetCancelled;

// Where read_body hands the body: a piece of it and its length.
using HttpBodySink = std::function<void(const char* data, uint32_t size)>;

class HttpTransportRequest {
 public:
  // Closes the request; whatever of the body is unread is dropped.
  virtual ~HttpTransportRequest() = default;

  // Adds header lines ("Name:value", CR LF between lines) to send. With
  // kInetAddHeaderReplace a header of the same name is replaced. Fails with
  // kInetInvalidHeader for text that is not plain header lines.
  virtual bool add_headers(const std::string& lines, uint32_t flags) = 0;
  // Connects and sends the request, follows redirects, and returns once the
  // final answer's status line and headers have arrived (or failed).
  virtual bool send() = 0;
  // The final answer's status code.
  virtual bool query_status_code(uint32_t* code) = 0;
  // The value of a response header as text. With a null buffer or one too
  // small (the value and its terminating NUL must fit in *length bytes)
  // fails with kInetInsufficientBuffer and sets *length to the size needed;
  // on success copies the value, NUL-terminated, and sets *length to the
  // value's length. A missing header fails with kInetHeaderNotFound.
  virtual bool query_header(const char* name, char* buffer, uint32_t* length) = 0;
  // Up to size bytes of the body: whatever has arrived, waiting (up to the
  // receive time-out) only while nothing has. *read = 0 with true is the
  // end of the body. A body that ends early (a reset, a truncated chunked
  // body, a TLS close without notify) fails with a transport error; a
  // request whose session was closed fails with kInetInvalidHandle.
  virtual bool read(void* buffer, uint32_t size, uint32_t* read) = 0;
  // read without a copy into the caller's buffer: *data points at the
  // bytes read, which stay valid until the next call on this request. A
  // transport that holds the body itself hands out its own bytes; this one
  // reads into a buffer of the request.
  virtual bool read_view(uint32_t size, const char** data, uint32_t* read) {
    if (view_.size() < size) view_.resize(size);
    *data = view_.data();
    return this->read(view_.data(), size, read);
  }
  // Reads the rest of the body, handing it to sink in order in pieces of
  // 1 to piece_size bytes; a piece is valid only during its call. True at
  // the end of the body; false when a read fails, as read() fails. An
  // exception from the sink ends the read and leaves read_body; what the
  // transport had received beyond the piece stays for the next read, so
  // nothing is lost. A transport that receives into a buffer of its own
  // calls the sink from there, without copying the body; this one reads
  // views. A piece size of 0 fails with kInetInvalidParameter.
  virtual bool read_body(uint32_t piece_size, const HttpBodySink& sink) {
    if (piece_size == 0) {
      set_inet_last_error(kInetInvalidParameter);
      return false;
    }
    for (;;) {
      const char* data = nullptr;
      uint32_t n = 0;
      if (!read_view(piece_size, &data, &n)) return false;
      if (n == 0) return true;
      sink(data, n);
    }
  }
  // Asks the installed proxy credential prompt for the answer at hand (a
  // 407). kInetPromptRetry when credentials were given (they serve every
  // later request of the session); kInetPromptCancelled otherwise,
  // including after the session was closed.
  virtual uint32_t proxy_authentication_prompt() = 0;

 private:
  std::vector<char> view_;
};

class HttpTransportConnection {
 public:
  virtual ~HttpTransportConnection() = default;
  // A GET or other request for path (query included) on this connection.
  virtual std::unique_ptr<HttpTransportRequest> open_request(const std::string& verb,
                                                            const std::string& path,
                                                            uint32_t flags) = 0;
  // The longest wait for data (also for the answer's headers), in ms.
  virtual bool set_receive_timeout(uint32_t milliseconds) = 0;
};

class HttpTransportSession {
 public:
  // Cancels everything opened from this session (see above).
  virtual ~HttpTransportSession() = default;
  // Records the server to reach; nothing goes on the network yet.
  virtual std::unique_ptr<HttpTransportConnection> connect(const std::string& host,
                                                          uint16_t port) = 0;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // A new session sending user_agent; null on failure.
  virtual std::unique_ptr<HttpTransportSession> open_session(const std::string& user_agent) = 0;
};

// The process's transport over libcurl.
HttpTransport& default_http_transport();

// Adds the certificate authorities of a PEM file to the trusted ones for
// every later request (the system store stays trusted). An empty path
// removes the addition. When never called, the environment variable
// DOWNLOADER_EXTRA_CA_FILE names the file.
void set_additional_ca_file(const std::string& path);
std::string additional_ca_file();

}  // namespace dl::platform
