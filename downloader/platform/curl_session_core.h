// The state that a transport session shares with every connection and
// request opened from it: the user agent, the proxy credentials given at a
// prompt, and the cancel flag with the wake-up of every request's event
// loop. It outlives the session object, so a request on the worker thread
// keeps working memory while another thread closes the session.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/proxy_prompt.h"

namespace dl::platform {

class CurlSessionCore : public ProxyPromptCancel {
 public:
  explicit CurlSessionCore(std::string user_agent) : user_agent_(std::move(user_agent)) {}

  const std::string& user_agent() const { return user_agent_; }

  // Sets the flag and wakes every registered event loop and prompt wait.
  void cancel();
  bool cancelled() const override { return cancelled_.load(); }
  bool wait_for_cancel(unsigned milliseconds) const override;

  // An event loop that cancel() wakes; unregistered before it is cleaned up.
  void register_multi(CURLM* multi);
  void unregister_multi(CURLM* multi);

  void set_proxy_credentials(const ProxyCredentials& credentials);
  bool proxy_credentials(ProxyCredentials* credentials) const;

 private:
  const std::string user_agent_;
  std::atomic<bool> cancelled_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable cancel_cv_;
  std::vector<CURLM*> multis_;
  bool has_credentials_ = false;
  ProxyCredentials credentials_;
};

// What a connection records: where to go and how long to wait for data.
struct CurlConnectionState {
  std::string host;
  uint16_t port = 0;
  std::atomic<uint32_t> receive_timeout_ms{60000};
};

// The transport error number for a finished transfer's result.
uint32_t map_curl_error(CURLcode code, CURL* easy);


}  // namespace dl::platform
