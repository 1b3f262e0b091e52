// A scripted HTTP transport for the session's tests where the loopback
// server cannot produce the case: a session that does not open, a send or
// read failure with a chosen error number, lengths of gigabytes without
// their bodies. Each request sent takes the next answer of the script (the
// last one repeats).
#pragma once

#include <strings.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_headers.h"
#include "platform/http_transport.h"

namespace http_test {

struct FakeAnswer {
  uint32_t status = 200;
  std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", "application/octet-stream"}};
  std::string body;
  uint32_t send_error = 0;        // send() fails with it
  uint32_t read_error = 0;        // the read after the body fails with it (0: clean end)
  std::function<void()> at_end;   // runs once when the body has been read
  // The headers reach the session as given, unchecked, as from a transport
  // that frames no body by them; otherwise they are checked as the real
  // transport checks them, and send() fails on a malformed block.
  bool unchecked_headers = false;
};

class FakeTransport : public dl::platform::HttpTransport {
 public:
  bool fail_open = false;
  std::deque<FakeAnswer> script;
  std::vector<std::string> added_headers;  // per request, the text given to add_headers
  std::vector<std::string> user_agents;

  FakeAnswer next_answer() {
    FakeAnswer answer = script.empty() ? FakeAnswer() : script.front();
    if (script.size() > 1) script.pop_front();
    return answer;
  }

  std::unique_ptr<dl::platform::HttpTransportSession> open_session(const std::string& user_agent) override;
};

namespace fake_detail {

using namespace dl::platform;

class Request : public HttpTransportRequest {
 public:
  explicit Request(FakeTransport* owner) : owner_(owner) { owner_->added_headers.emplace_back(); }
  bool add_headers(const std::string& lines, uint32_t) override {
    if (!parse_request_headers(lines, nullptr)) {
      set_inet_last_error(kInetInvalidHeader);
      return false;
    }
    owner_->added_headers.back() += lines;
    return true;
  }
  bool send() override {
    answer_ = owner_->next_answer();
    if (answer_.send_error) {
      set_inet_last_error(answer_.send_error);
      return false;
    }
    for (const auto& h : answer_.headers) {
      if (answer_.unchecked_headers) continue;
      if (!block_.add_line(h.first + ": " + h.second)) {
        set_inet_last_error(kInetInvalidServerResponse);
        return false;
      }
    }
    sent_ = true;
    return true;
  }
  bool query_status_code(uint32_t* code) override {
    *code = answer_.status;
    return sent_;
  }
  bool query_header(const char* name, char* buffer, uint32_t* length) override {
    const std::string* value = answer_.unchecked_headers ? raw_header(name) : block_.find(name);
    if (!value) {
      set_inet_last_error(kInetHeaderNotFound);
      return false;
    }
    if (!buffer || *length < value->size() + 1) {
      *length = static_cast<uint32_t>(value->size() + 1);
      set_inet_last_error(kInetInsufficientBuffer);
      return false;
    }
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    *length = static_cast<uint32_t>(value->size());
    return true;
  }
  bool read(void* buffer, uint32_t size, uint32_t* read) override {
    size_t n = std::min<size_t>(size, answer_.body.size() - offset_);
    std::memcpy(buffer, answer_.body.data() + offset_, n);
    offset_ += n;
    *read = static_cast<uint32_t>(n);
    if (n == 0 && answer_.at_end) std::exchange(answer_.at_end, nullptr)();
    if (n == 0 && answer_.read_error) {
      set_inet_last_error(answer_.read_error);
      return false;
    }
    return true;
  }
  uint32_t proxy_authentication_prompt() override { return kInetPromptCancelled; }

 private:
  const std::string* raw_header(const char* name) const {
    for (const auto& h : answer_.headers) {
      if (strcasecmp(h.first.c_str(), name) == 0) return &h.second;
    }
    return nullptr;
  }

  FakeTransport* owner_;
  FakeAnswer answer_;
  HttpHeaderBlock block_;
  size_t offset_ = 0;
  bool sent_ = false;
};

class Connection : public HttpTransportConnection {
 public:
  explicit Connection(FakeTransport* owner) : owner_(owner) {}
  std::unique_ptr<HttpTransportRequest> open_request(const std::string&, const std::string&,
                                                    uint32_t) override {
    return std::make_unique<Request>(owner_);
  }
  bool set_receive_timeout(uint32_t) override { return true; }

 private:
  FakeTransport* owner_;
};

class Session : public HttpTransportSession {
 public:
  explicit Session(FakeTransport* owner) : owner_(owner) {}
  std::unique_ptr<HttpTransportConnection> connect(const std::string&, uint16_t) override {
    return std::make_unique<Connection>(owner_);
  }

 private:
  FakeTransport* owner_;
};

}  // namespace fake_detail

inline std::unique_ptr<dl::platform::HttpTransportSession> FakeTransport::open_session(
    const std::string& user_agent) {
  user_agents.push_back(user_agent);
  if (fail_open) {
    dl::platform::set_inet_last_error(dl::platform::kInetInternalError);
    return nullptr;
  }
  return std::make_unique<fake_detail::Session>(this);
}

}  // namespace http_test
