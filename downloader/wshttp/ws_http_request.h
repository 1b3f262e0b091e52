// WsHttpRequest: one request of the HTTP library. It owns one session, keeps
// the base URL, the query parameters added one by one and the response
// text, and runs the session's whole transfer on a worker thread of its own,
// so a caller can start it and poll for the end, or submit and wait with a
// time-out. Requests are made, addressed by handle and deleted by the
// request manager.
//
// Threads: every operation comes from the thread that owns the request (the
// manager's caller); the worker thread runs only Run. The worker's result
// and response are handed over by the worker's event: the owner reads them
// only after a wait has seen the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "wshttp/ws_http_session.h"
#include "wshttp/ws_status.h"
#include "wshttp/ws_string.h"
#include "wshttp/ws_worker_thread.h"

class WsHttpRequest {
 public:
  using Worker = CWorkerThread<WsHttpRequest>;

  // The session carries product + " " + version as its user-agent comment.
  WsHttpRequest(const WsString& product, const WsString& version);
  // Close with wait: an outstanding transfer is aborted and awaited.
  virtual ~WsHttpRequest();
  WsHttpRequest(const WsHttpRequest&) = delete;
  WsHttpRequest& operator=(const WsHttpRequest&) = delete;

  // Starts the transfer and waits up to timeoutMs for its end (negative:
  // without limit). 0 when it ended in time with success; with timeout 0 a
  // transfer still running gives WsStatusRequestRunning and stays for
  // Check. Throws WsErrorAlreadyRunning while a transfer is outstanding (it
  // is left untouched), the failure of a transfer that ended in time,
  // WsErrorTimeout after aborting and awaiting one that did not (the
  // request is idle then), WsErrorUnknown when no worker can be started.
  virtual int32_t Submit(int32_t timeoutMs);
  // WsStatusRequestIdle without a transfer, WsStatusRequestRunning while it
  // runs (after waiting up to timeoutMs), then once 0 or the thrown failure
  // of the ended transfer; idle again from then on.
  int32_t Check(int32_t timeoutMs);
  // Aborts an outstanding transfer; with wait, also waits for its worker to
  // end and drops it. Status becomes idle in any case. Without wait the
  // worker stays until a check, a cancel with wait or the destructor.
  void Cancel(bool wait);
  // Cancel, then empties the query parameters (url and response stay).
  void Close(bool wait);

  // Appends "&" + escaped name + "=" + escaped value to the parameters.
  void AddUrlParameter(const WsString& name, const WsString& value);
  void SetUrl(const WsString& url);
  void SetStreamToFile(bool enable, const WsString& path);
  void SetStreamToFile(bool enable);
  // One consistent copy of the session's progress record.
  void GetDownloadProgress(WsDownloadProgress& out) const;
  // True when url cracks; the request's own url is not looked at.
  bool IsValidUrl(const WsString& url) const;

  // The worker thread's routine: the session's transfer of the full URL,
  // its result kept for the owner, then the worker's Signal. Nothing
  // escapes it.
  void Run(Worker* worker);

  // Read-only views for the manager's callers and tests.
  int32_t GetStatus() const { return status_; }
  const WsString& GetUrl() const { return url_; }
  const WsString& GetParameters() const { return parameters_; }
  const WsString& GetResponse() const { return response_; }
  bool IsOutstanding() const { return worker_ != nullptr; }

  // Seams for tests: the session, to give it a transport or a time-out; a
  // call the worker thread makes before its transfer starts, to hold it
  // there (set it while no transfer is outstanding).
  WsHttpSession& Session() { return session_; }
  void SetWorkerStartHook(std::function<void()> hook) { workerStartHook_ = std::move(hook); }

 private:
  // Consumes the end seen by a wait: drops the worker and takes its result.
  int32_t TakeResult();

  WsHttpSession session_;
  int32_t status_ = WsStatusRequestIdle;
  WsString url_;
  WsString parameters_;
  WsString response_;
  std::unique_ptr<Worker> worker_;
  // Written by the owner before the worker starts, read by the worker.
  WsString workerUrl_;
  // Written by the worker before it signals, read by the owner after.
  int32_t workerResult_ = 0;
  std::function<void()> workerStartHook_;
};
