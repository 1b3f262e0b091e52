// The request manager of the HTTP library and its library-wide instance.
#include "wshttp/ws_http_manager.h"

#include "platform/http_transport.h"
#include "wshttp/library_log_switch.h"

namespace {

// This tag opens and closes the manager's lifetime in the library log, so every request's tags
// fall between its two ends.
constexpr char kManagerTag[] = "WsHttpManager::WsHttpManager";

}  // namespace

WsHttpManager::WsHttpManager() : WsGenericManager<WsHttpRequest>(true) {
  log_ = StartLibraryLogFromSwitch();
  // Tags are written only when the switch produced a log for this run.
  if (log_) LibraryLogOpenTag(kManagerTag);
}

WsHttpManager::~WsHttpManager() {
  try {
    // Each handle from Count() down to 1 is removed. Removing deletes the request, and its
    // destructor aborts and awaits the transfer, all before the closing tag and summary are
    // written.
    for (RequestHandle handle = Count(); handle > 0; --handle) Remove(handle);
    if (log_) LibraryLogCloseTag(kManagerTag);
  } catch (...) {
    // Nothing may leave a destructor; the log is ended below regardless.
  }
  EndLibraryLog(std::move(log_));
}

WsHttpRequest* WsHttpManager::CreateRequest(const WsString& product, const WsString& version) {
  return new WsHttpRequest(product, version);
}

template <typename Operation>
int32_t WsHttpManager::Guarded(const char* tag, RequestHandle handle, Operation operation) {
  // The scope writes the exit tag on leaving, after the catch blocks as well.
  WsLogTagScope tags(tag);
  // This stays 0 unless the lookup or the operation throws. The operation's own values are not
  // returned, so callers that need one capture it in their lambda.
  int32_t result = 0;
  try {
    operation(*Get(handle));
  } catch (const WsStatus& status) {
    result = status;
  } catch (...) {
    result = WsErrorUnknown;
  }
  return result;
}

int32_t WsHttpManager::Open(const WsString& product, const WsString& version,
                            RequestHandle& handle) {
  WsLogTagScope tags("WsHttpManager::Open");
  int32_t result = 0;
  WsHttpRequest* request = nullptr;
  // Kept apart from handle so the caller's variable is written once, at the end.
  RequestHandle issued = 0;
  try {
    LibraryLog("\tOpening new HTTP session for " + product + " " + version);
    request = CreateRequest(product, version);
    issued = Add(request);
    if (issued == 0) result = WsErrorAddFailed;
  } catch (const WsStatus& status) {
    result = status;
  } catch (...) {
    result = WsErrorUnknown;
  }
  // On failure the made request is deleted here. request is still null when CreateRequest itself
  // threw, and deleting null does nothing.
  if (result != 0) {
    delete request;
    issued = 0;
  }
  handle = issued;
  return result;
}

int32_t WsHttpManager::Close(RequestHandle handle) {
  return Guarded("WsHttpManager::Close", handle, [this, handle](WsHttpRequest& request) {
    // Aborting first means the transfer is already stopping while Remove deletes the request. If
    // the lookup throws, neither step runs.
    request.Close(false);
    Remove(handle);
  });
}

int32_t WsHttpManager::Cancel(RequestHandle handle) {
  // Close, not Cancel, so the query parameters are emptied too.
  return Guarded("WsHttpManager::Cancel", handle,
                 [](WsHttpRequest& request) { request.Close(true); });
}

int32_t WsHttpManager::Submit(RequestHandle handle, int32_t timeoutMs) {
  return Guarded("WsHttpManager::Submit", handle,
                 [timeoutMs](WsHttpRequest& request) { request.Submit(timeoutMs); });
}

int32_t WsHttpManager::Check(RequestHandle handle, int32_t timeoutMs) {
  int32_t checked = 0;
  const int32_t result =
      Guarded("WsHttpManager::Check", handle,
              [timeoutMs, &checked](WsHttpRequest& request) { checked = request.Check(timeoutMs); });
  // A failure caught by Guarded wins; otherwise the request's own value passes through. For
  // example, a failed transfer that request.Check throws gives result equal to that status, while
  // WsStatusRequestRunning leaves result 0 and is returned through checked.
  return result != 0 ? result : checked;
}

int32_t WsHttpManager::GetDownloadProgress(RequestHandle handle, int32_t& sessionStatus,
                                           uint64_t& bytesReceived, uint64_t& totalSize,
                                           uint32_t& elapsedMs, uint32_t& secondsRemaining) {
  return Guarded("WsHttpManager::GetDownloadProgress", handle, [&](WsHttpRequest& request) {
    // GetProgress copies the record under the session's progress lock, so the five fields come
    // from one moment even while the worker updates them.
    WsDownloadProgress progress;
    request.GetDownloadProgress(progress);
    sessionStatus = progress.sessionStatus;
    bytesReceived = progress.bytesReceived;
    totalSize = progress.totalSize;
    elapsedMs = progress.elapsedMs;
    secondsRemaining = progress.secondsRemaining;
  });
}

int32_t WsHttpManager::SetStreamToFile(RequestHandle handle, bool enable, const WsString& path) {
  return Guarded("WsHttpManager::SetStreamToFile", handle,
                 [enable, &path](WsHttpRequest& request) { request.SetStreamToFile(enable, path); });
}

int32_t WsHttpManager::SetStreamToFile(RequestHandle handle, bool enable) {
  return Guarded("WsHttpManager::SetStreamToFile", handle,
                 [enable](WsHttpRequest& request) { request.SetStreamToFile(enable); });
}

int32_t WsHttpManager::AddUrlParameter(RequestHandle handle, const WsString& name,
                                       const WsString& value) {
  return Guarded("WsHttpManager::AddUrlParameter", handle,
                 [&name, &value](WsHttpRequest& request) { request.AddUrlParameter(name, value); });
}

int32_t WsHttpManager::SetUrl(RequestHandle handle, const WsString& url) {
  return Guarded("WsHttpManager::SetUrl", handle,
                 [&url](WsHttpRequest& request) { request.SetUrl(url); });
}

int32_t WsHttpManager::IsValidUrl(RequestHandle handle, const WsString& url, bool& valid) {
  return Guarded("WsHttpManager::IsValidUrl", handle,
                 [&url, &valid](WsHttpRequest& request) { valid = request.IsValidUrl(url); });
}

WsHttpManager& GetHttpManager() {
  // The transport is made first so that it outlives the manager, whose
  // destructor still waits for the workers of requests left open.
  static dl::platform::HttpTransport& transport = dl::platform::default_http_transport();
  static WsHttpManager manager;
  (void)transport;
  return manager;
}
