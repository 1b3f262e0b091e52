// The plain handle functions over the library-wide request manager. Each
// catches everything: even a failure to build the manager or an argument
// text gives a code, never an exception.
#include "wshttp/ws_http_api.h"

#include "wshttp/ws_http_manager.h"

namespace {

// GetHttpManager is called inside the try, so a status or any other exception thrown while the
// manager is first built is caught like one from the call itself. A caught WsStatus comes back as
// its integer value, and anything else as WsErrorUnknown.
template <typename Call>
int32_t Forward(Call call) noexcept {
  try {
    return call(GetHttpManager());
  } catch (const WsStatus& status) {
    return status;
  } catch (...) {
    return WsErrorUnknown;
  }
}

}  // namespace

int32_t WsHttpOpen(const char* product, const char* version, RequestHandle* handle) noexcept {
  if (product == nullptr || version == nullptr || handle == nullptr) {
    // The handle is cleared before refusing, even when only product or version is null, so a
    // caller never keeps an earlier handle.
    if (handle != nullptr) *handle = 0;
    return WsErrorUnknown;
  }
  const int32_t result = Forward([&](WsHttpManager& manager) {
    RequestHandle issued = 0;
    const int32_t opened = manager.Open(product, version, issued);
    *handle = issued;
    return opened;
  });
  // This covers a throw caught by Forward before the lambda wrote *handle, for example while the
  // manager is being built. When Open itself fails, issued is already 0.
  if (result != 0) *handle = 0;
  return result;
}

int32_t WsHttpClose(RequestHandle handle) noexcept {
  return Forward([&](WsHttpManager& manager) { return manager.Close(handle); });
}

int32_t WsHttpCancel(RequestHandle handle) noexcept {
  return Forward([&](WsHttpManager& manager) { return manager.Cancel(handle); });
}

int32_t WsHttpSubmit(RequestHandle handle, int32_t timeoutMs) noexcept {
  return Forward([&](WsHttpManager& manager) { return manager.Submit(handle, timeoutMs); });
}

int32_t WsHttpCheck(RequestHandle handle, int32_t timeoutMs) noexcept {
  return Forward([&](WsHttpManager& manager) { return manager.Check(handle, timeoutMs); });
}

int32_t WsHttpGetDownloadProgress(RequestHandle handle, int32_t* sessionStatus,
                                  uint64_t* bytesReceived, uint64_t* totalSize,
                                  uint32_t* elapsedMs, uint32_t* secondsRemaining) noexcept {
  // These are checked here because the lambda dereferences all five pointers unconditionally.
  if (sessionStatus == nullptr || bytesReceived == nullptr || totalSize == nullptr ||
      elapsedMs == nullptr || secondsRemaining == nullptr) {
    return WsErrorUnknown;
  }
  return Forward([&](WsHttpManager& manager) {
    return manager.GetDownloadProgress(handle, *sessionStatus, *bytesReceived, *totalSize,
                                       *elapsedMs, *secondsRemaining);
  });
}

int32_t WsHttpSetStreamToFile(RequestHandle handle, bool enable, const char* path) noexcept {
  return Forward([&](WsHttpManager& manager) {
    // The WsString is built inside the lambda, so a throw while copying the text is caught by
    // Forward instead of leaving a noexcept function, which would end the program.
    return path != nullptr ? manager.SetStreamToFile(handle, enable, WsString(path))
                           : manager.SetStreamToFile(handle, enable);
  });
}

int32_t WsHttpAddUrlParameter(RequestHandle handle, const char* name, const char* value) noexcept {
  if (name == nullptr || value == nullptr) return WsErrorUnknown;
  return Forward([&](WsHttpManager& manager) {
    return manager.AddUrlParameter(handle, WsString(name), WsString(value));
  });
}

int32_t WsHttpSetUrl(RequestHandle handle, const char* url) noexcept {
  if (url == nullptr) return WsErrorUnknown;
  return Forward([&](WsHttpManager& manager) { return manager.SetUrl(handle, WsString(url)); });
}

int32_t WsHttpIsValidUrl(RequestHandle handle, const char* url, bool* valid) noexcept {
  if (url == nullptr || valid == nullptr) return WsErrorUnknown;
  return Forward([&](WsHttpManager& manager) {
    // A local receives the answer, so *valid keeps its earlier value whenever the manager reports
    // a failure.
    bool checked = false;
    const int32_t result = manager.IsValidUrl(handle, WsString(url), checked);
    if (result == 0) *valid = checked;
    return result;
  });
}
