// One request of the libcurl transport over the multi interface. Reads
// pull: the body callback fills a bounded buffer and pauses the transfer
// when it is full; read() drains the buffer and resumes it. read_body
// pushes: the body callback hands each delivery to the caller's sink. All
// curl calls of a request run on the thread that uses the request; another
// thread reaches it only through the session core's cancel, which wakes the
// request's event loop.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/curl_session_core.h"
#include "platform/curl_tls.h"
#include "platform/http_headers.h"
#include "platform/http_transport.h"

namespace dl::platform {

class CurlRequest final : public HttpTransportRequest {
 public:
  // The most body bytes one delivery of curl carries: large deliveries
  // make few receive calls and few turns of the event loop a file.
  static constexpr size_t kReceiveBufferBytes = 512 * 1024;
  // The most body bytes held unread before the transfer is paused. A
  // paused transfer resumes once a whole delivery fits again, so the
  // limit holds at least two.
  static constexpr size_t kBodyBufferLimit = 2 * kReceiveBufferBytes;
  static constexpr int kMaxRedirects = 10;

  CurlRequest(std::shared_ptr<CurlSessionCore> core, std::shared_ptr<CurlConnectionState> connection,
              std::string path, bool secure, bool head);
  ~CurlRequest() override;
  CurlRequest(const CurlRequest&) = delete;
  CurlRequest& operator=(const CurlRequest&) = delete;

  bool valid() const { return multi_ != nullptr && easy_ != nullptr; }

  bool add_headers(const std::string& lines, uint32_t flags) override;
  bool send() override;
  bool query_status_code(uint32_t* code) override;
  bool query_header(const char* name, char* buffer, uint32_t* length) override;
  bool read(void* buffer, uint32_t size, uint32_t* read) override;
  // Hands out the held bytes themselves: one copy a byte (curl's buffer into
  // the held one) when the caller writes them on from there.
  bool read_view(uint32_t size, const char** data, uint32_t* read) override;
  // Calls the sink from inside curl's delivery, on curl's own buffer: no
  // copy a byte, as a program writing from that buffer makes.
  bool read_body(uint32_t piece_size, const HttpBodySink& sink) override;
  uint32_t proxy_authentication_prompt() override;

 private:
  using Clock = std::chrono::steady_clock;

  bool start_transfer();
  void stop_transfer();
  // Runs the event loop until ready() holds or the transfer ends; false
  // (with the last error set) on cancel or receive time-out.
  template <typename Ready>
  bool drive(Ready ready, uint32_t cancel_error);
  bool follow_redirect(int* redirects);
  bool fail(uint32_t error);
  size_t body_size() const { return body_.size() - body_head_; }
  // Forgets the held bytes already read and resumes a paused transfer once
  // a whole receive buffer fits again. Only at the start of a read: it may
  // move the held bytes, which a view handed out still points at.
  void settle_held();
  // The answer of a read that found the transfer ended and nothing held.
  bool end_of_body();
  // read_body's loop: held bytes first, then the transfer's deliveries.
  bool pump_to_sink();
  // Hands data to the sink piece by piece; the count of bytes taken. The
  // piece the sink throws on counts as taken; the exception is kept for
  // read_body to throw once curl has returned.
  size_t hand_to_sink(const char* data, size_t length);
  // Keeps a delivery's bytes for later reads; CURL_WRITEFUNC_PAUSE when
  // they do not fit.
  size_t hold(const char* data, size_t length);

  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_body(char* data, size_t size, size_t count, void* self);
  size_t header_line(const char* data, size_t length);
  size_t body_data(const char* data, size_t length);

  std::shared_ptr<CurlSessionCore> core_;
  std::shared_ptr<CurlConnectionState> connection_;
  const std::string path_;
  const bool secure_;
  const bool head_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  std::vector<std::pair<std::string, std::string>> request_headers_;
  std::string url_;
  bool url_secure_ = false;
  bool attached_ = false;
  bool sent_ = false;

  // State of the transfer in flight.
  HttpHeaderBlock headers_;
  uint32_t status_ = 0;
  bool headers_done_ = false;
  bool close_delimited_ = false;  // no length, not chunked: the close ends the body
  bool bad_response_ = false;
  std::string redirect_to_;
  std::vector<char> body_;
  size_t body_head_ = 0;
  // While a read waits with nothing held: the caller's buffer, filled by
  // the body callback directly.
  char* direct_ = nullptr;
  size_t direct_room_ = 0;
  size_t direct_filled_ = 0;
  // While read_body runs: where each delivery goes, in pieces of at most
  // sink_piece_ bytes, while nothing is held.
  const HttpBodySink* sink_ = nullptr;
  size_t sink_piece_ = 0;
  std::exception_ptr sink_failure_;
  bool paused_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  Clock::time_point last_activity_;
  TlsWatch tls_watch_;
};

}  // namespace dl::platform
