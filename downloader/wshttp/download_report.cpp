// The closing report: its counters, its record and its one query.
#include "wshttp/download_report.h"

#include <string>
#include <utility>

#include "platform/proxy_prompt.h"
#include "wshttp/ws_http_api.h"
#include "wshttp/ws_registry.h"
#include "wshttp/ws_text.h"

#ifndef DOWNLOADER_REPORT_HOST
// The report host used when neither settings root holds a well-formed host; a build may define its
// own before this point.
#define DOWNLOADER_REPORT_HOST "www.example.com"
#endif

const char kReportHostKey[] = "SOFTWARE\\Vantorel\\KV Downloader";
const char kReportHostValue[] = "reporthost";

namespace {

// The longest host string accepted, brackets and port included; 256 characters are refused before
// any parsing.
constexpr size_t kMaxHostLength = 255;
constexpr char kReportPath[] = "/cgi-bin/redirect.cgi";

// Only ASCII letters, digits, dots and hyphens pass, so a slash, '@', '?', '%' or blank can never
// enter the URL through a host name.
bool IsHostNameByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
         c == '-';
}

// At most five decimal digits, so std::stol cannot overflow; "0" and "65536" fail the range check,
// while "8080" passes.
bool IsPort(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long port = std::stol(text);
  return port > 0 && port <= 65535;
}

// The host setting of one root, when it is present.
bool ReadHostSetting(WsRegRoot root, WsString& host) {
  WsString value;
  // An empty value counts as absent, so the caller moves on to the next root.
  if (!RegGetString(kReportHostKey, kReportHostValue, value, root) || value.empty()) return false;
  host = value;
  return true;
}

}  // namespace

bool IsWellFormedReportHost(const WsString& host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  std::string name = host;
  std::string port;
  // For a bracketed IPv6 address, at least one hex digit, ':' or '.' lies between the brackets,
  // followed by nothing or by ':' and a port; "[::1]:8080" passes, "[]" and "[::1]x" fail.
  if (name[0] == '[') {
    const size_t close = name.find(']');
    if (close == std::string::npos || close < 2) return false;
    for (size_t i = 1; i < close; ++i) {
      const char c = name[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
      if (!hex && c != ':' && c != '.') return false;
    }
    const std::string rest = name.substr(close + 1);
    if (rest.empty()) return true;
    return rest[0] == ':' && IsPort(rest.substr(1));
  }
  // The first colon splits off the port: "host:80" gives name "host" and port "80", while "a:b:80"
  // leaves port "b:80", which fails.
  const size_t colon = name.find(':');
  if (colon != std::string::npos) {
    port = name.substr(colon + 1);
    name.resize(colon);
    if (!IsPort(port)) return false;
  }
  // A name may not open with a dot or hyphen; a bare ":80" leaves an empty name and fails.
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  for (const char c : name) {
    if (!IsHostNameByte(c)) return false;
  }
  return true;
}

WsString GetDefaultReportHost() { return DOWNLOADER_REPORT_HOST; }

WsString GetReportHost() {
  // The current user's setting wins; a missing or malformed one falls through to the machine's,
  // then to the build default.
  for (const WsRegRoot root : {kWsRegCurrentUser, kWsRegLocalMachine}) {
    WsString host;
    if (ReadHostSetting(root, host) && IsWellFormedReportHost(host)) return host;
  }
  return GetDefaultReportHost();
}

DownloadReport::DownloadReport(const WsString& recordName, const WsString& fileName,
                               const DownloadReportRecord& record)
    : fileName_(fileName), recordName_(recordName), record_(record), reportHost_(GetReportHost()) {
  // Readers left null keep both counters at 0, so the report starts from nothing.
  if (record_.readDuration != nullptr) duration_ = record_.readDuration(recordName_);
  if (record_.readDisconnects != nullptr) disconnects_ = record_.readDisconnects(recordName_);
}

DownloadReport::~DownloadReport() = default;

void DownloadReport::Persist() {
  if (record_.writeDisconnects != nullptr) record_.writeDisconnects(recordName_, disconnects_);
  if (record_.writeDuration != nullptr) record_.writeDuration(recordName_, duration_);
}

WsString DownloadReport::GetReportUrl() const { return "http://" + reportHost_ + kReportPath; }

void DownloadReport::Send() {
  // The report asks the user nothing: a proxy's demand for credentials is
  // met with those the user gave during the run, or goes unanswered, and
  // the wait below stays within its bound.
  dl::platform::stop_proxy_credential_questions();
  RequestHandle handle = 0;
  if (WsHttpOpen(kProductTitle, kProductVersion, &handle) != 0) return;
  if (WsHttpSetUrl(handle, GetReportUrl().c_str()) != 0) return;

  // A canceled_ of 0 reports success and any other value canceled; lastError_ goes out in
  // hexadecimal, the counters in decimal.
  const std::pair<const char*, WsString> parameters[] = {
      {"dest", "downloaderreport"},
      {"status", canceled_ == 0 ? "success" : "canceled"},
      {"duration", FormatDecimal32(static_cast<int32_t>(duration_))},
      {"filesize", std::to_string(fileSize_)},
      {"dataReceived", std::to_string(dataReceived_)},
      {"disconnects", FormatDecimal32(disconnects_)},
      {"filename", fileName_},
      {"lastError", FormatHex32(lastError_)},
  };
  for (const auto& [name, value] : parameters) {
    WsHttpAddUrlParameter(handle, name, value.c_str());
  }
  // The service's answer is not looked at; the wait ends at the time-out.
  WsHttpSubmit(handle, submitTimeoutMs_);
}
