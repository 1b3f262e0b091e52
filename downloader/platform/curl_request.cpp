// The libcurl transport's request: sending, redirects, header queries and
// the pull-style body reads.
#include "platform/curl_request.h"

#include <algorithm>
#include <cstring>

#include "platform/curl_tls.h"
#include "platform/inet_url.h"

namespace dl::platform {

namespace {

constexpr long kConnectTimeoutMs = 60000;
// The longest single wait of the event loop; cancels wake it earlier.
constexpr int kPollSliceMs = 1000;

bool is_followed_redirect(uint32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Resolves a Location value against the URL it came with.
bool resolve_location(const std::string& base, const std::string& location, std::string* out) {
  CURLU* url = curl_url();
  if (!url) return false;
  bool ok = curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
            curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK;
  char* text = nullptr;
  if (ok) ok = curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
  if (ok) *out = text;
  curl_free(text);
  curl_url_cleanup(url);
  return ok;
}

std::string realm_of(const std::string* challenge) {
  if (!challenge) return std::string();
  size_t pos = challenge->find("realm=");
  if (pos == std::string::npos) return std::string();
  pos += 6;
  if (pos < challenge->size() && (*challenge)[pos] == '"') {
    size_t end = challenge->find('"', pos + 1);
    return challenge->substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
  }
  size_t end = challenge->find_first_of(", ", pos);
  return challenge->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

}  // namespace

CurlRequest::CurlRequest(std::shared_ptr<CurlSessionCore> core,
                         std::shared_ptr<CurlConnectionState> connection, std::string path,
                         bool secure, bool head)
    : core_(std::move(core)),
      connection_(std::move(connection)),
      path_(std::move(path)),
      secure_(secure),
      head_(head) {
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  body_.reserve(kBodyBufferLimit + kReceiveBufferBytes);
  if (multi_) core_->register_multi(multi_);
}

CurlRequest::~CurlRequest() {
  stop_transfer();
  if (multi_) {
    core_->unregister_multi(multi_);
    curl_multi_cleanup(multi_);
  }
  if (easy_) curl_easy_cleanup(easy_);
  curl_slist_free_all(header_list_);
}

bool CurlRequest::fail(uint32_t error) {
  set_inet_last_error(error);
  return false;
}

bool CurlRequest::add_headers(const std::string& lines, uint32_t flags) {
  if (core_->cancelled()) return fail(kInetInvalidHandle);
  std::vector<std::pair<std::string, std::string>> fields;
  if (!parse_request_headers(lines, &fields)) return fail(kInetInvalidHeader);
  for (auto& field : fields) {
    auto same = std::find_if(request_headers_.begin(), request_headers_.end(), [&](const auto& f) {
      return equals_no_case(f.first, field.first);
    });
    if (same != request_headers_.end() && (flags & kInetAddHeaderReplace))
      same->second = field.second;
    else
      request_headers_.push_back(std::move(field));
  }
  return true;
}

void CurlRequest::stop_transfer() {
  if (attached_) {
    curl_multi_remove_handle(multi_, easy_);
    attached_ = false;
  }
}

bool CurlRequest::start_transfer() {
  stop_transfer();
  headers_.clear();
  status_ = 0;
  headers_done_ = false;
  close_delimited_ = false;
  bad_response_ = false;
  redirect_to_.clear();
  body_.clear();
  body_head_ = 0;
  paused_ = false;
  done_ = false;
  result_ = CURLE_OK;

  curl_easy_reset(easy_);
  curl_slist_free_all(header_list_);
  header_list_ = nullptr;
  for (const auto& field : request_headers_) {
    std::string line = field.first + ": " + field.second;
    curl_slist* grown = curl_slist_append(header_list_, line.c_str());
    if (!grown) return fail(kInetNotEnoughMemory);
    header_list_ = grown;
  }

  curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, core_->user_agent().c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlRequest::on_header);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::on_body);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, static_cast<long>(kReceiveBufferBytes));
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (head_) curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  configure_tls(easy_, &tls_watch_);
  ProxyCredentials credentials;
  if (core_->proxy_credentials(&credentials)) {
    curl_easy_setopt(easy_, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, credentials.user.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, credentials.password.c_str());
  }

  last_activity_ = Clock::now();
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return fail(kInetInternalError);
  attached_ = true;
  return true;
}

template <typename Ready>
bool CurlRequest::drive(Ready ready, uint32_t cancel_error) {
  for (;;) {
    if (core_->cancelled()) return fail(cancel_error);
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
        done_ = true;
        result_ = message->data.result;
      }
    }
    if (ready() || done_) return true;
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_activity_);
    auto timeout = static_cast<long long>(connection_->receive_timeout_ms.load());
    if (idle.count() >= timeout) return fail(kInetTimeout);
    int wait = static_cast<int>(std::min<long long>(kPollSliceMs, timeout - idle.count()));
    curl_multi_poll(multi_, nullptr, 0, wait, nullptr);
  }
}

bool CurlRequest::follow_redirect(int* redirects) {
  std::string next;
  InetUrlParts parts;
  if (!resolve_location(url_, redirect_to_, &next)) return fail(kInetRedirectFailed);
  if (!crack_url(next, &parts)) {
    return fail(inet_last_error() == kInetUnrecognizedScheme ? kInetRedirectFailed
                                                              : kInetInvalidServerResponse);
  }
  if (url_secure_ && parts.scheme != InetScheme::kHttps) return fail(kInetHttpsToHttpOnRedirect);
  if (++*redirects > kMaxRedirects) return fail(kInetRedirectFailed);
  url_secure_ = parts.scheme == InetScheme::kHttps;
  url_ = build_url(parts.scheme, parts.host, parts.port, parts.path);
  return true;
}

bool CurlRequest::send() {
  if (!valid()) return fail(kInetNotEnoughMemory);
  if (core_->cancelled()) return fail(kInetOperationCancelled);
  sent_ = false;
  url_secure_ = secure_;
  url_ = build_url(secure_ ? InetScheme::kHttps : InetScheme::kHttp, connection_->host,
                   connection_->port, path_);
  int redirects = 0;
  for (;;) {
    if (!start_transfer()) return false;
    if (!drive([this] { return headers_done_; }, kInetOperationCancelled)) {
      stop_transfer();
      return false;
    }
    if (!headers_done_) {
      long connect_code = 0;
      curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connect_code);
      if (connect_code == 407) {
        // The proxy refused the tunnel: present its demand as the answer.
        status_ = 407;
        headers_done_ = true;
        result_ = CURLE_OK;
        break;
      }
      uint32_t error = bad_response_ || result_ == CURLE_OK ? static_cast<uint32_t>(kInetInvalidServerResponse)
                                                           : map_curl_error(result_, easy_);
      stop_transfer();
      return fail(error);
    }
    if (redirect_to_.empty()) break;
    if (!follow_redirect(&redirects)) {
      stop_transfer();
      return false;
    }
  }
  sent_ = true;
  set_inet_last_error(kInetOk);
  return true;
}

bool CurlRequest::query_status_code(uint32_t* code) {
  if (core_->cancelled()) return fail(kInetInvalidHandle);
  if (!sent_) return fail(kInetIncorrectHandleState);
  *code = status_;
  return true;
}

bool CurlRequest::query_header(const char* name, char* buffer, uint32_t* length) {
  if (core_->cancelled()) return fail(kInetInvalidHandle);
  if (!sent_) return fail(kInetIncorrectHandleState);
  if (!name || !length) return fail(kInetInvalidParameter);
  const std::string* value = headers_.find(name);
  if (!value) return fail(kInetHeaderNotFound);
  if (value->size() >= UINT32_MAX) return fail(kInetInvalidServerResponse);
  uint32_t needed = static_cast<uint32_t>(value->size()) + 1;
  if (!buffer || *length < needed) {
    *length = needed;
    return fail(kInetInsufficientBuffer);
  }
  std::memcpy(buffer, value->data(), value->size());
  buffer[value->size()] = '\0';
  *length = needed - 1;
  return true;
}

void CurlRequest::settle_held() {
  if (body_head_ > 0 && body_head_ == body_.size()) {
    body_.clear();
    body_head_ = 0;
  }
  // Resumed only once a whole receive buffer fits again: resuming sooner
  // would have the next delivery pause the transfer again at once.
  if (paused_ && body_size() + kReceiveBufferBytes <= kBodyBufferLimit) {
    paused_ = false;
    curl_easy_pause(easy_, CURLPAUSE_CONT);  // may deliver held data at once
  }
}

bool CurlRequest::end_of_body() {
  if (result_ == CURLE_OK) {
    // A body that only the closing of the connection ends is complete over
    // TLS only when the server said so with its close-notify.
    if (url_secure_ && close_delimited_ && !tls_watch_.close_notify.load())
      return fail(kInetConnectionAborted);
    return true;  // the end of the body
  }
  return fail(map_curl_error(result_, easy_));
}

bool CurlRequest::read(void* buffer, uint32_t size, uint32_t* read) {
  *read = 0;
  if (core_->cancelled()) return fail(kInetInvalidHandle);
  if (!sent_) return fail(kInetIncorrectHandleState);
  settle_held();
  if (size == 0) return true;
  if (body_size() == 0) {
    // Nothing held: the body callback copies straight into the caller's
    // buffer (one copy, as a program writing from curl's own buffer makes),
    // keeping only what does not fit.
    direct_ = static_cast<char*>(buffer);
    direct_room_ = size;
    direct_filled_ = 0;
    const bool driven = drive([this] { return direct_filled_ > 0 || body_size() > 0; }, kInetInvalidHandle);
    const size_t filled = direct_filled_;
    direct_ = nullptr;
    direct_room_ = direct_filled_ = 0;
    if (filled > 0) {
      *read = static_cast<uint32_t>(filled);
      return true;
    }
    if (!driven) return false;
  }
  // Held bytes are served without a turn of the event loop; the transfer
  // goes on once they are read.
  size_t available = body_size();
  if (available == 0) return end_of_body();
  const size_t n = std::min<size_t>(available, size);
  std::memcpy(buffer, body_.data() + body_head_, n);
  body_head_ += n;
  settle_held();
  *read = static_cast<uint32_t>(n);
  return true;
}

bool CurlRequest::read_view(uint32_t size, const char** data, uint32_t* read) {
  *read = 0;
  *data = nullptr;
  if (core_->cancelled()) return fail(kInetInvalidHandle);
  if (!sent_) return fail(kInetIncorrectHandleState);
  // What the last view handed out is read: from here on it may move.
  settle_held();
  if (size == 0) return true;
  if (body_size() == 0 && !drive([this] { return body_size() > 0; }, kInetInvalidHandle)) return false;
  const size_t available = body_size();
  if (available == 0) return end_of_body();
  const size_t n = std::min<size_t>(available, size);
  *data = body_.data() + body_head_;
  body_head_ += n;  // settled at the next call, so the bytes stay put until then
  *read = static_cast<uint32_t>(n);
  return true;
}

bool CurlRequest::read_body(uint32_t piece_size, const HttpBodySink& sink) {
  if (core_->cancelled()) return fail(kInetInvalidHandle);
  if (!sent_) return fail(kInetIncorrectHandleState);
  if (piece_size == 0) return fail(kInetInvalidParameter);
  sink_ = &sink;
  sink_piece_ = piece_size;
  sink_failure_ = nullptr;
  const bool ok = pump_to_sink();
  sink_ = nullptr;
  if (sink_failure_) std::rethrow_exception(std::exchange(sink_failure_, nullptr));
  return ok;
}

bool CurlRequest::pump_to_sink() {
  for (;;) {
    // Resuming a paused transfer may deliver at once: to the sink when
    // nothing is held, else behind the held bytes.
    settle_held();
    if (sink_failure_) return true;
    if (body_size() > 0) {  // left by earlier reads, or behind a pause
      body_head_ += hand_to_sink(body_.data() + body_head_, body_size());
      if (sink_failure_) return true;
      continue;
    }
    if (done_) return end_of_body();
    if (!drive([this] { return sink_failure_ != nullptr || body_size() > 0; }, kInetInvalidHandle)) return false;
  }
}

size_t CurlRequest::hand_to_sink(const char* data, size_t length) {
  size_t used = 0;
  try {
    while (used < length) {
      const size_t n = std::min(length - used, sink_piece_);
      used += n;
      (*sink_)(data + used - n, static_cast<uint32_t>(n));
    }
  } catch (...) {
    // Never through curl's frames: kept until curl has returned.
    sink_failure_ = std::current_exception();
  }
  return used;
}

uint32_t CurlRequest::proxy_authentication_prompt() {
  if (core_->cancelled() || !sent_ || status_ != 407) return kInetPromptCancelled;
  std::shared_ptr<ProxyCredentialPrompt> prompt = proxy_credential_prompt();
  if (!prompt) return kInetPromptCancelled;
  ProxyChallenge challenge;
  challenge.target_host = connection_->host;
  challenge.realm = realm_of(headers_.find("Proxy-Authenticate"));
  ProxyCredentials credentials;
  bool given = prompt->ask(challenge, *core_, &credentials);
  if (!given || core_->cancelled()) return kInetPromptCancelled;
  core_->set_proxy_credentials(credentials);
  return kInetPromptRetry;
}

size_t CurlRequest::on_header(char* data, size_t size, size_t count, void* self) {
  return static_cast<CurlRequest*>(self)->header_line(data, size * count);
}

size_t CurlRequest::on_body(char* data, size_t size, size_t count, void* self) {
  return static_cast<CurlRequest*>(self)->body_data(data, size * count);
}

size_t CurlRequest::header_line(const char* data, size_t length) {
  last_activity_ = Clock::now();
  if (headers_done_) return length;  // trailers of a chunked body
  std::string line(data, length);
  if (line.compare(0, 5, "HTTP/") == 0) {
    headers_.clear();
    if (!parse_status_line(line, &status_)) {
      bad_response_ = true;
      return 0;
    }
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    if (status_ == 0) {
      bad_response_ = true;
      return 0;
    }
    if (status_ < 200) {  // an interim answer; the final one follows
      status_ = 0;
      headers_.clear();
      return length;
    }
    headers_done_ = true;
    const std::string* encoding = headers_.find("Transfer-Encoding");
    close_delimited_ = !head_ && status_ != 204 && status_ != 304 && !headers_.find("Content-Length") &&
                       !(encoding && encoding->find("chunked") != std::string::npos);
    const std::string* location = headers_.find("Location");
    if (is_followed_redirect(status_) && location && !location->empty()) redirect_to_ = *location;
    return length;
  }
  if (!headers_.add_line(line)) {
    bad_response_ = true;
    return 0;
  }
  return length;
}

size_t CurlRequest::body_data(const char* data, size_t length) {
  last_activity_ = Clock::now();
  if (!redirect_to_.empty()) return length;  // the body of a redirect is not wanted
  if (direct_ != nullptr && direct_filled_ < direct_room_) {
    const size_t n = std::min(length, direct_room_ - direct_filled_);
    std::memcpy(direct_ + direct_filled_, data, n);
    direct_filled_ += n;
    if (n == length) return n;
    // The rest goes to the held buffer, which is empty while reads go direct.
    return n + hold(data + n, length - n);
  }
  if (sink_ != nullptr && !sink_failure_ && body_size() == 0) {
    const size_t n = hand_to_sink(data, length);
    // After a failed piece the rest is held: nothing is lost.
    return n == length ? n : n + hold(data + n, length - n);
  }
  return hold(data, length);
}

size_t CurlRequest::hold(const char* data, size_t length) {
  if (body_size() > 0 && body_size() + length > kBodyBufferLimit) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (body_head_ > 0 && body_.size() + length > body_.capacity()) {
    // Move the unread rest to the front rather than grow: the reader keeps
    // up, so the rest is short.
    body_.erase(body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(body_head_));
    body_head_ = 0;
  }
  body_.insert(body_.end(), data, data + length);
  return length;
}

}  // namespace dl::platform
