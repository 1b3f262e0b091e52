// The request handle functions the program calls, as one interface, so the
// dialog and the application run against the HTTP library's manager in the
// program and against fakes in tests. Every member returns what the
// library's plain handle function of the same name returns: 0, a WsStatus
// state, or a WsStatus error (negative); none throws.
#pragma once

#include <cstdint>
#include <string>

namespace downloader {

using RequestHandle = int32_t;

class HttpPort {
 public:
  virtual ~HttpPort() = default;

  // WsHttpOpen: creates a request; stores its handle (0 on failure).
  virtual int32_t Open(const std::string& product, const std::string& version, RequestHandle* handle) = 0;
  // WsHttpClose: closes the handle; an outstanding transfer is aborted.
  virtual int32_t Close(RequestHandle handle) = 0;
  // WsHttpCancel: aborts the transfer and returns once its worker has ended.
  virtual int32_t Cancel(RequestHandle handle) = 0;
  // WsHttpSubmit: starts the transfer; timeout 0 returns at once.
  virtual int32_t Submit(RequestHandle handle, uint32_t timeout_ms) = 0;
  // WsHttpCheck: waits up to timeout_ms; WsStatusRequestRunning while the
  // transfer runs, then 0 or its failure once, then WsStatusRequestIdle.
  virtual int32_t Check(RequestHandle handle, uint32_t timeout_ms) = 0;
  // WsHttpGetDownloadProgress: the out-parameters are written on success only.
  virtual int32_t GetDownloadProgress(RequestHandle handle, int32_t* session_status, uint64_t* bytes_received,
                                      uint64_t* total_size, uint32_t* elapsed_ms, uint32_t* seconds_remaining) = 0;
  // WsHttpSetStreamToFile with a path.
  virtual int32_t SetStreamToFile(RequestHandle handle, bool enable, const std::string& path) = 0;
  // WsHttpSetUrl.
  virtual int32_t SetUrl(RequestHandle handle, const std::string& url) = 0;
  // WsHttpIsValidUrl: *valid is written on success only.
  virtual int32_t IsValidUrl(RequestHandle handle, const std::string& url, bool* valid) = 0;
};

}  // namespace downloader
