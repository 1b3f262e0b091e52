// WsHttpSession: construction, Submit and the request steps (session,
// URL, connection, request, status, authentication, size, content type).
// The target file, resume and read loop are in ws_http_session_body.cpp.
#include "wshttp/ws_http_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/http_headers.h"
#include "platform/inet_errors.h"
#include "platform/inet_url.h"
#include "wshttp/session_log.h"
#include "wshttp/ws_http_support.h"
#include "wshttp/ws_ie_version.h"
#include "wshttp/ws_lock.h"
#include "wshttp/ws_text.h"

using namespace dl::platform;

namespace {

constexpr uint64_t k2GiB = 0x80000000ull;
constexpr uint64_t k4GiB = 0x100000000ull;
constexpr size_t kHeaderLineBuffer = 260;

struct StatusRow {
  uint32_t code;
  WsStatus status;
};

// HTTP statuses with a status of their own; every other one but 200, 206
// and 407 is WsErrorHttpStatus.
constexpr StatusRow kStatusMap[] = {
    {300, WsErrorServer},         {500, WsErrorServer},         {400, WsErrorBadRequest},
    {405, WsErrorBadRequest},     {505, WsErrorBadRequest},     {401, WsErrorRequestRefused},
    {403, WsErrorRequestRefused}, {410, WsErrorRequestRefused}, {502, WsErrorRequestRefused},
    {503, WsErrorRequestRefused}, {504, WsErrorRequestRefused}, {404, WsErrorNotFound},
    {408, WsErrorSendFailed},
};

WsStatus MapHttpStatus(uint32_t code) {
  for (const StatusRow& row : kStatusMap)
    if (row.code == code) return row.status;
  return WsErrorHttpStatus;
}

uint32_t MonotonicTicks() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

// ---- construction and simple operations -------------------------------------

WsHttpSession::WsHttpSession() : sessionLog(GetSessionLogPath()) {
  LibraryLogOpenTag("WsHttpSession::WsHttpSession");
  StartSessionLog(sessionLog);
  progress = WsDownloadProgress();
}

WsHttpSession::~WsHttpSession() {
  try {
    LibraryLogCloseTag("WsHttpSession::WsHttpSession");
    sessionLog.Close();
    Close(WsStatusSessionClosed);
  } catch (...) {
    // Nothing may leave a destructor; the handles close with their owners.
  }
}

void WsHttpSession::AddUserAgentInfo(const WsString& text) {
  if (!text.empty()) userAgentComments.push_back(text);
}

void WsHttpSession::SetStreamToFile(bool enable, const WsString& path) {
  WsLogTagScope tag("WsHttpSession::SetStreamToFile");
  streamToFile = enable;
  targetPath = path;
}

void WsHttpSession::SetStreamToFile(bool enable) { SetStreamToFile(enable, WsString()); }

void WsHttpSession::GetProgress(WsDownloadProgress& out) const {
  std::lock_guard<std::mutex> lock(progressMutex_);
  out = progress;
}

WsString WsHttpSession::GetResumeValidator() const { return validator_; }
void WsHttpSession::SetResumeValidator(const WsString& validator) {
  validator_ = validator;
  heldTag_.clear();
  announcedTotal_ = 0;  // the length of that version is not known here
}
void WsHttpSession::SetTransport(HttpTransport* transport) { transport_ = transport; }
void WsHttpSession::SetTickSource(std::function<uint32_t()> ticks) { ticks_ = std::move(ticks); }
void WsHttpSession::SetReceiveTimeout(uint32_t milliseconds) { receiveTimeoutMs_ = milliseconds; }

uint32_t WsHttpSession::Now() const { return ticks_ ? ticks_() : MonotonicTicks(); }

void WsHttpSession::SetStatus(int32_t status) {
  std::lock_guard<std::mutex> lock(progressMutex_);
  progress.sessionStatus = status;
}

void WsHttpSession::SetBytesReceived(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(progressMutex_);
  progress.bytesReceived = bytes;
}

void WsHttpSession::SetTotalSize(uint64_t total) {
  std::lock_guard<std::mutex> lock(progressMutex_);
  progress.totalSize = total;
}

uint64_t WsHttpSession::TotalSize() const {
  std::lock_guard<std::mutex> lock(progressMutex_);
  return progress.totalSize;
}

void WsHttpSession::ReportError(const WsString& text) { ReportSessionError(sessionLog, text); }

// ---- abort and close ----------------------------------------------------------

void WsHttpSession::Abort() {
  WsLogTagScope tag("WsHttpSession::Abort");
  WsScopedLock lock(SessionAbortLock);
  abortRequested_ = true;
  sessionHandle.reset();  // cancels every connection and request opened from it
}

void WsHttpSession::ResetAbort() {
  WsScopedLock lock(SessionAbortLock);
  abortRequested_ = false;
}

bool WsHttpSession::IsAborted() {
  WsScopedLock lock(SessionAbortLock);
  return sessionHandle == nullptr;
}

void WsHttpSession::Close(int32_t status) {
  WsLogTagScope tag("WsHttpSession::Close");
  LibraryLog("\tStatus: " + FormatHex32(status));
  SetStatus(status);
  if (fileHandle >= 0) {
    ::close(fileHandle);
    fileHandle = -1;
  }
  requestHandle.reset();
  connectionHandle.reset();
  WsScopedLock lock(SessionAbortLock);
  sessionHandle.reset();
}

// ---- Submit -------------------------------------------------------------------

void WsHttpSession::Submit(const WsString& url, WsString& response) {
  WsLogTagScope tag("WsHttpSession::Submit");
  answerWithoutBody_ = false;
  Close(WsStatusSubmitting);
  SetStatus(WsStatusSubmitting);
  LibraryLog("\t[Submit]: Opening the session...");
  OpenSession();
  if (IsAborted()) {
    // Aborted before there was a session to close: end now, not after a
    // whole transfer.
    LibraryLog("\t[Submit]: Aborted before the session opened.");
    Close(WsStatusSessionClosed);
    throw WsErrorConnection;
  }
  try {
    response.clear();
    LibraryLog("\t[Submit]: Cracking the URL...");
    WsString host;
    WsString path;
    uint16_t port = 0;
    if (!CrackUrl(url, &host, &path, &port)) throw WsErrorInvalidUrl;
    LibraryLog("\t[Submit]: Opening the connection...");
    OpenConnection(host, port);
    const uint32_t flags = IsHttps(url) ? kInetFlagSecure : 0;
    LibraryLog("\t[Submit]: Sending the request...");
    AskForHeldBytesAtOnce();
    totalBeforeAnswer_ = TotalSize();
    SendWithAuthentication(path, flags);
    LibraryLog("\t[Submit]: Getting total data size...");
    const bool present = GetTotalDataSize();
    if (streamToFile) {
      OpenTargetFile();
      PlaceAnswer(path, flags, present);
    }
    LibraryLog("\t[Submit]: Checking the content type...");
    if (!answerWithoutBody_) CheckContentType();
    ReadBody(response);
    const bool aborted = IsAborted();
    // Written into a file that was deleted or replaced meanwhile: nothing
    // of it is at the target path, so the download is not complete.
    if (!aborted && streamToFile && !TargetIsTheFileWritten()) {
      ReportError("The target file was deleted or replaced during the download.");
      throw WsErrorTargetFile;
    }
    if (!aborted && streamToFile) response = targetPath;
    SetStatus(WsStatusComplete);
    Close(aborted ? WsStatusSessionClosed : WsStatusComplete);
  } catch (WsStatus status) {
    Close(WsStatusSessionClosed);
    throw;
  } catch (...) {
    LibraryLogError("Submit failed for unknown reason.");
    Close(WsStatusSessionClosed);
    throw WsErrorUnknown;
  }
}

// The length of an answer that is not the file (a proxy's own page, a
// range answer that does not fit its range) says nothing of the file: the
// total goes back to what the held bytes' version announced, else to what
// it was before the answer.
void WsHttpSession::ForgetRefusedAnswerTotal() {
  SetTotalSize(streamToFile && announcedTotal_ > 0 ? announcedTotal_ : totalBeforeAnswer_);
}

// ---- steps ----------------------------------------------------------------------

void WsHttpSession::OpenSession() {
  WsLogTagScope tag("WsHttpSession::OpenSession");
  WsString userAgent = "KvWebServiceClient (" + GetLibraryName() + " " + GetLibraryVersion() + ";";
  for (const WsString& comment : userAgentComments) userAgent += comment + ";";
  userAgent += ")";
  {
    WsScopedLock lock(SessionAbortLock);
    sessionHandle.reset();
  }
  LibraryLog("\tUserAgent: " + userAgent);
  HttpTransport& transport = transport_ ? *transport_ : default_http_transport();
  WsScopedLock lock(SessionAbortLock);
  if (abortRequested_) return;  // Submit sees the missing session as the abort
  sessionHandle = transport.open_session(userAgent);
  if (!sessionHandle) {
    ReportError("Failed to create the internet session: " + GetLastErrorText());
    throw WsErrorOpenSession;
  }
}

bool WsHttpSession::CrackUrl(const WsString& url, WsString* host, WsString* path, uint16_t* port) {
  WsLogTagScope tag("WsHttpSession::CrackUrl");
  LibraryLog("\tURL: " + url);
  InetUrlParts parts;
  if (!crack_url(url, &parts)) {
    LibraryLogError("Failed to crack the URL: " + GetLastErrorText());
    return false;
  }
  if (host) {
    *host = parts.host;
    LibraryLog("\tCracked host: " + *host);
  }
  if (path) {
    *path = parts.path;
    LibraryLog("\tCracked URL: " + *path);
  }
  if (port) {
    *port = parts.port;
    LibraryLog("\tCracked port: " + FormatDecimal32(parts.port));
  }
  return true;
}

void WsHttpSession::OpenConnection(const WsString& host, uint16_t port) {
  WsLogTagScope tag("WsHttpSession::OpenConnection");
  LibraryLog("\tHost: " + host);
  LibraryLog("\tPort: " + FormatDecimal32(port));
  connectionHandle.reset();
  {
    WsScopedLock lock(SessionAbortLock);
    if (sessionHandle) {
      connectionHandle = sessionHandle->connect(host, port);
    } else {
      set_inet_last_error(kInetInvalidHandle);
    }
  }
  if (!connectionHandle) {
    ReportError("Failed to open the internet connection: " + GetLastErrorText());
    throw WsErrorConnection;
  }
  connectionHandle->set_receive_timeout(receiveTimeoutMs_);
}

void WsHttpSession::SendGetRequest(const WsString& path, uint32_t flags) {
  WsLogTagScope tag("WsHttpSession::SendGetRequest");
  LibraryLog("\tURL: " + path);
  LibraryLog("\tFlags: " + FormatHex32(static_cast<int32_t>(flags)));
  // The request of an earlier round (a prompt, a resubmission) is closed
  // first, so only one is ever open.
  requestHandle.reset();
  requestHandle = connectionHandle->open_request("GET", path, flags | kInetFlagNoCacheWrite);
  if (!requestHandle) {
    ReportError("Could not open the request: " + GetLastErrorText());
    throw WsErrorRequestRefused;
  }
  uint64_t held;
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    held = progress.bytesReceived;
  }
  rangeOffset_ = 0;
  bool headersOk = true;
  if (streamToFile && held > 0) {
    LibraryLog("\tDetected partial file.  Requesting a data range in the header.");
    char line[kHeaderLineBuffer];
    std::snprintf(line, sizeof line, "Range:bytes=%llu-\r\n", static_cast<unsigned long long>(held));
    WsString headers = line;
    if (!validator_.empty()) headers += "If-Range:" + validator_ + "\r\n";
    headersOk = requestHandle->add_headers(headers, kInetAddHeaderAdd | kInetAddHeaderReplace);
    rangeOffset_ = held;
  }
  if (!headersOk || !requestHandle->send()) {
    const uint32_t error = inet_last_error();
    ReportError("Failed to send the request: " + GetLastErrorText());
    if (error == kInetInvalidHeader && !IsIe8OrLater()) throw WsErrorRequiresIe8;
    throw WsErrorSendFailed;
  }
}

int32_t WsHttpSession::CheckStatusCode() {
  WsLogTagScope tag("WsHttpSession::CheckStatusCode");
  uint32_t code = 0;
  if (!requestHandle->query_status_code(&code)) throw WsErrorHttpStatus;
  answerStatus_ = code;
  LogSessionStatusCode(sessionLog, static_cast<int32_t>(code));
  if (code == 200 || code == 206) return 0;
  // A 416 to a ranged request may say the held bytes are the whole file;
  // the resume step judges it.
  if (code == 416 && rangeOffset_ > 0) return 0;
  if (code == 407) {
    tag.SkipClosingTag();
    return WsErrorProxyAuthentication;
  }
  throw MapHttpStatus(code);
}

bool WsHttpSession::AskForAuthentication() {
  WsLogTagScope tag("WsHttpSession::AskForAuthentication");
  const uint32_t result = requestHandle->proxy_authentication_prompt();
  LibraryLog("\tAuthentication result: " + FormatHex32(static_cast<int32_t>(result)));
  return result == kInetForceRetry;
}

void WsHttpSession::SendWithAuthentication(const WsString& path, uint32_t flags) {
  for (;;) {
    SendGetRequest(path, flags);
    if (CheckStatusCode() != WsErrorProxyAuthentication) return;
    LibraryLog("\t[Submit]: Proxy authentication required...");
    if (AskForAuthentication()) continue;  // credentials given (again, after a wrong one): send again
    // Declined: the proxy's answer is the answer. Its page is judged as any
    // answer's content type is (a text page is a content-type failure), and
    // is never taken as the file, nor its length as the file's.
    try {
      GetTotalDataSize();
      CheckContentType();
    } catch (...) {
      ForgetRefusedAnswerTotal();
      throw;
    }
    ForgetRefusedAnswerTotal();
    throw WsErrorProxyAuthentication;
  }
}

bool WsHttpSession::QueryHeaderText(const char* name, WsString& value) {
  uint32_t length = 0;
  std::vector<char> buffer;
  for (;;) {
    if (requestHandle->query_header(name, buffer.empty() ? nullptr : buffer.data(), &length)) {
      value.assign(buffer.data(), length);
      return true;
    }
    if (inet_last_error() != kInetInsufficientBuffer || length <= buffer.size()) return false;
    buffer.assign(length, '\0');
  }
}

bool WsHttpSession::GetTotalDataSize() {
  WsLogTagScope tag("WsHttpSession::GetTotalDataSize");
  WsString text;
  const bool present = QueryHeaderText("Content-Length", text);
  uint64_t length = 0;
  // The length frames the body: one that is not wholly a decimal number
  // ("2097152x", "-5") leaves its end unknown, so the answer is refused as
  // the transport refuses it, never read as unknown or as its leading
  // digits.
  if (present && !dl::platform::parse_decimal_u64(text, &length)) {
    dl::platform::set_inet_last_error(dl::platform::kInetInvalidServerResponse);
    ReportError("Failed to send the request: the answer's Content-Length is not a number.");
    throw WsErrorSendFailed;
  }
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    const uint64_t held = progress.bytesReceived;
    progress.totalSize = length > UINT64_MAX - held ? UINT64_MAX : length + held;
  }
  if (present)
    LibraryLog("Total data size: " + FormatDecimal64(static_cast<int64_t>(length)));
  else
    LibraryLog("Data size is unknown.");
  if (length >= k4GiB) {
    if (!IsIe8OrLater()) throw WsErrorRequiresIe8;
  } else if (length >= k2GiB && !IsIe7OrLater()) {
    throw WsErrorRequiresIe7;
  }
  return present;
}

void WsHttpSession::ResubmitGetRequest(const WsString& path, uint32_t flags) {
  WsLogTagScope tag("WsHttpSession::ResubmitGetRequest");
  requestHandle.reset();
  SendWithAuthentication(path, flags);
  GetTotalDataSize();
}

void WsHttpSession::CheckContentType() {
  if (!streamToFile) return;
  WsLogTagScope tag("WsHttpSession::CheckContentType");
  char value[kHeaderLineBuffer];
  uint32_t length = sizeof value;
  const bool ok = requestHandle->query_header("Content-Type", value, &length);
  if (ok) LibraryLog("\tContent Type: " + WsString(value, length));
  if (!ok || length == 0 || WsString(value, length).find("text/") != WsString::npos) {
    ReportError("Invalid content type.");
    throw WsErrorContentType;
  }
}

void WsHttpSession::EvaluateInternetErrorCode(uint32_t error, WsStatus status) {
  WsLogTagScope tag("WsHttpSession::EvaluateInternetErrorCode");
  LibraryLog("\tError Code: " + FormatDecimal32(static_cast<int32_t>(error)));
  if (is_inet_transport_error(error)) throw status;
}
