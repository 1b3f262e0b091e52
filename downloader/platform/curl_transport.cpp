// The libcurl transport: sessions and connections and the session core's
// cancel.
#include <csignal>
#include <chrono>
#include <mutex>

#include "platform/curl_request.h"
#include "platform/curl_session_core.h"
#include "platform/http_transport.h"

namespace dl::platform {

// ---- session core -------------------------------------------------------

void CurlSessionCore::cancel() {
  // Waking each multi handle while holding the mutex that unregister_multi also takes means a
  // handle is never woken once its unregister_multi has returned, so a request may clean the
  // handle up right after unregistering it.
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag is set under the same mutex that wait_for_cancel waits on, so a waiter that has just
  // found it false cannot miss the notify_all below.
  cancelled_.store(true);
  for (CURLM* multi : multis_) curl_multi_wakeup(multi);
  cancel_cv_.notify_all();
}

bool CurlSessionCore::wait_for_cancel(unsigned milliseconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // True as soon as cancel has run, including when it ran before this call; false when the time
  // passes without it.
  return cancel_cv_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [this] { return cancelled_.load(); });
}

void CurlSessionCore::register_multi(CURLM* multi) {
  std::lock_guard<std::mutex> lock(mutex_);
  multis_.push_back(multi);
}

void CurlSessionCore::unregister_multi(CURLM* multi) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the first match is removed, so a handle registered twice stays registered once.
  for (size_t i = 0; i < multis_.size(); ++i) {
    if (multis_[i] == multi) {
      multis_.erase(multis_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
}

void CurlSessionCore::set_proxy_credentials(const ProxyCredentials& credentials) {
  std::lock_guard<std::mutex> lock(mutex_);
  credentials_ = credentials;
  has_credentials_ = true;
}

bool CurlSessionCore::proxy_credentials(ProxyCredentials* credentials) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!has_credentials_) return false;
  *credentials = credentials_;
  return true;
}

// ---- sessions and connections ----------------------------------------------

namespace {

class CurlConnection final : public HttpTransportConnection {
 public:
  CurlConnection(std::shared_ptr<CurlSessionCore> core, const std::string& host, uint16_t port)
      : core_(std::move(core)), state_(std::make_shared<CurlConnectionState>()) {
    state_->host = host;
    state_->port = port;
  }

  // Refused once the session core is cancelled; only GET and HEAD are accepted, and an empty path
  // becomes "/".
  std::unique_ptr<HttpTransportRequest> open_request(const std::string& verb,
                                                    const std::string& path,
                                                    uint32_t flags) override {
    if (core_->cancelled()) {
      set_inet_last_error(kInetInvalidHandle);
      return nullptr;
    }
    bool head = verb == "HEAD";
    if (verb != "GET" && !head) {
      set_inet_last_error(kInetInvalidParameter);
      return nullptr;
    }
    auto request = std::make_unique<CurlRequest>(core_, state_, path.empty() ? "/" : path,
                                                 (flags & kInetFlagSecure) != 0, head);
    // valid() is false when the request holds no multi or no easy handle; that case is reported as
    // lack of memory.
    if (!request->valid()) {
      set_inet_last_error(kInetNotEnoughMemory);
      return nullptr;
    }
    return request;
  }

  bool set_receive_timeout(uint32_t milliseconds) override {
    // Every request opened from this connection shares this state, so the value is stored
    // atomically rather than copied into each request.
    state_->receive_timeout_ms.store(milliseconds);
    return true;
  }

 private:
  std::shared_ptr<CurlSessionCore> core_;
  std::shared_ptr<CurlConnectionState> state_;
};

class CurlSession final : public HttpTransportSession {
 public:
  explicit CurlSession(const std::string& user_agent)
      : core_(std::make_shared<CurlSessionCore>(user_agent)) {}
  // The core outlives this object through the shared pointers its connections and requests hold,
  // so cancelling here wakes any request still running on it.
  ~CurlSession() override { core_->cancel(); }

  std::unique_ptr<HttpTransportConnection> connect(const std::string& host, uint16_t port) override {
    if (host.empty() || port == 0) {
      set_inet_last_error(kInetInvalidParameter);
      return nullptr;
    }
    return std::make_unique<CurlConnection>(core_, host, port);
  }

 private:
  std::shared_ptr<CurlSessionCore> core_;
};

class CurlTransport final : public HttpTransport {
 public:
  CurlTransport() {
    // The transport is a function-local static, so this runs once; a failed init is kept and turns
    // every open_session into an internal error.
    initialised_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    // TLS writes to a peer that has gone raise SIGPIPE, which would end the
    // program; a failed write is an error like any other. A handler the
    // program installed itself is left alone.
    struct sigaction current {};
    // Only the default disposition is replaced, which would end the program on a write to a closed
    // peer.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      std::signal(SIGPIPE, SIG_IGN);
  }

  std::unique_ptr<HttpTransportSession> open_session(const std::string& user_agent) override {
    if (!initialised_) {
      set_inet_last_error(kInetInternalError);
      return nullptr;
    }
    return std::make_unique<CurlSession>(user_agent);
  }

 private:
  bool initialised_ = false;
};

}  // namespace

HttpTransport& default_http_transport() {
  // Built on the first call only; C++ makes that first construction thread-safe.
  static CurlTransport transport;
  return transport;
}

}  // namespace dl::platform
