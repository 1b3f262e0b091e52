// One request of the HTTP library and the worker thread of its transfer.
#include "wshttp/ws_http_request.h"

#include "wshttp/ws_url_parameters.h"

WsHttpRequest::WsHttpRequest(const WsString& product, const WsString& version) {
  session_.AddUserAgentInfo(product + " " + version);
}

WsHttpRequest::~WsHttpRequest() {
  try {
    Close(true);
  } catch (...) {
    // Close with wait throws nothing of its own; a destructor must not.
  }
}

int32_t WsHttpRequest::TakeResult() {
  worker_.reset();
  status_ = workerResult_;
  return status_;
}

int32_t WsHttpRequest::Submit(int32_t timeoutMs) {
  if (worker_) throw WsErrorAlreadyRunning;
  try {
    worker_ = std::make_unique<Worker>(this);
    // The full URL is fixed here, on the owner's thread, so that the worker
    // never reads url or parameters while the owner may change them (a close
    // empties the parameters while the aborted worker still runs).
    workerUrl_ = WsBuildRequestUrl(url_, parameters_);
    workerResult_ = 0;
    // An abort of an earlier transfer must not end this one; an abort from
    // now on is remembered by the session even before it has opened.
    session_.ResetAbort();
    if (worker_->Start(&WsHttpRequest::Run, timeoutMs)) {
      const int32_t result = TakeResult();
      if (result < 0) throw static_cast<WsStatus>(result);
      status_ = 0;
      return 0;
    }
    if (timeoutMs == 0) return WsStatusRequestRunning;
    Cancel(true);
    throw WsErrorTimeout;
  } catch (const WsStatus&) {
    worker_.reset();
    throw;
  } catch (...) {
    worker_.reset();
    throw WsErrorUnknown;
  }
}

int32_t WsHttpRequest::Check(int32_t timeoutMs) {
  if (!worker_) return WsStatusRequestIdle;
  if (!worker_->Wait(timeoutMs)) return WsStatusRequestRunning;
  const int32_t result = TakeResult();
  if (result < 0) throw static_cast<WsStatus>(result);
  return 0;
}

void WsHttpRequest::Cancel(bool wait) {
  if (worker_) {
    session_.Abort();
    if (wait) {
      try {
        worker_->Wait(-1);
      } catch (...) {
        // The end is consumed either way; the worker is dropped below.
      }
      worker_.reset();
    }
  }
  status_ = WsStatusRequestIdle;
}

void WsHttpRequest::Close(bool wait) {
  Cancel(wait);
  parameters_.clear();
}

void WsHttpRequest::AddUrlParameter(const WsString& name, const WsString& value) {
  WsAppendUrlParameter(parameters_, name, value);
}

void WsHttpRequest::SetUrl(const WsString& url) { url_ = url; }

void WsHttpRequest::SetStreamToFile(bool enable, const WsString& path) {
  session_.SetStreamToFile(enable, path);
}

void WsHttpRequest::SetStreamToFile(bool enable) { session_.SetStreamToFile(enable); }

void WsHttpRequest::GetDownloadProgress(WsDownloadProgress& out) const {
  session_.GetProgress(out);
}

bool WsHttpRequest::IsValidUrl(const WsString& url) const {
  return WsHttpSession::CrackUrl(url, nullptr, nullptr, nullptr);
}

void WsHttpRequest::Run(Worker* worker) {
  int32_t result = 0;
  try {
    if (workerStartHook_) workerStartHook_();
    session_.Submit(workerUrl_, response_);
  } catch (const WsStatus& status) {
    result = status;
  } catch (...) {
    result = WsErrorUnknown;
  }
  workerResult_ = result;
  worker->Signal();
}
