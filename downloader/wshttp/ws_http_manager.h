// WsHttpManager: owns every request of the HTTP library in its handle table
// and offers each request operation by handle. Every operation writes its
// entry and exit tags to the library log, catches everything and returns a
// plain integer: 0, the WsStatus it caught, or WsErrorUnknown. Its
// constructor decides from the machine-wide switch whether the library log
// exists for the run.
//
// Threads: the operations are made from one thread (the program's interface
// thread), one at a time; the table itself is safe from several threads.
// The destructor closes the requests still listed, so no worker thread
// outlives the manager.
#pragma once

#include <cstdint>
#include <memory>

#include "wshttp/ws_generic_manager.h"
#include "wshttp/ws_http_request.h"
#include "wshttp/ws_log.h"
#include "wshttp/ws_string.h"

class WsHttpManager : public WsGenericManager<WsHttpRequest> {
 public:
  // An owning table; starts the library log when the switch names a file
  // (then writes "<WsHttpManager::WsHttpManager>").
  WsHttpManager();
  // Closes the requests still listed (aborting and awaiting their
  // transfers), then writes "</WsHttpManager::WsHttpManager>" and ends the
  // library log with its summary.
  ~WsHttpManager() override;

  // A new request for product and version. Tests override it to give the
  // request's session a seam.
  virtual WsHttpRequest* CreateRequest(const WsString& product, const WsString& version);

  // Creates and registers a request; handle takes its number, or 0 when the
  // result is not 0 (WsErrorAddFailed when no handle can be issued).
  int32_t Open(const WsString& product, const WsString& version, RequestHandle& handle);
  // Closes the request without waiting and deletes it; its destructor aborts
  // and awaits an outstanding transfer. The handle is invalid afterwards.
  int32_t Close(RequestHandle handle);
  // Aborts and awaits the transfer and empties the query parameters; the
  // handle stays open.
  int32_t Cancel(RequestHandle handle);
  // The request's Submit; its value is dropped, so an asynchronous start and
  // a transfer that completed in time both give 0.
  int32_t Submit(RequestHandle handle, int32_t timeoutMs);
  // The request's Check; its value is the result.
  int32_t Check(RequestHandle handle, int32_t timeoutMs);
  // Five fields of one copy of the progress record; written only on success.
  int32_t GetDownloadProgress(RequestHandle handle, int32_t& sessionStatus,
                              uint64_t& bytesReceived, uint64_t& totalSize, uint32_t& elapsedMs,
                              uint32_t& secondsRemaining);
  int32_t SetStreamToFile(RequestHandle handle, bool enable, const WsString& path);
  int32_t SetStreamToFile(RequestHandle handle, bool enable);
  int32_t AddUrlParameter(RequestHandle handle, const WsString& name, const WsString& value);
  int32_t SetUrl(RequestHandle handle, const WsString& url);
  // valid is written only on success.
  int32_t IsValidUrl(RequestHandle handle, const WsString& url, bool& valid);

 private:
  // Entry tag, the request of handle given to operation inside one guarded
  // block, exit tag; the result as described above.
  template <typename Operation>
  int32_t Guarded(const char* tag, RequestHandle handle, Operation operation);

  std::unique_ptr<WsLog> log_;
};

// The library-wide manager that the plain handle functions use. It is made
// on first use, so its library-log switch is read once, before any request
// exists, and it is destroyed at process exit.
WsHttpManager& GetHttpManager();
