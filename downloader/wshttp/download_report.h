// DownloadReport: the closing report of one run of the download program. The
// download dialog feeds its counters while it runs; two of them (duration
// and disconnects) come from the per-download record and go back to it when
// the run is ended by the end of the desktop session; at the end of the run
// the application sends it, without asking, as one HTTP GET to the report
// service through the handle functions:
//   http://<report host>/cgi-bin/redirect.cgi?&dest=downloaderreport
//     &status=success|canceled&duration=%i&filesize=<u64>&dataReceived=<u64>
//     &disconnects=%i&filename=<name>&lastError=0x%X
// (one line; names and values escaped). The record belongs to the
// application, so the report reaches it through the four functions given to
// it.
//
// Threads: all of it runs on the interface thread.
#pragma once

#include <cstdint>

#include "wshttp/ws_status.h"
#include "wshttp/ws_string.h"

// The record functions of the application, keyed by the record name (the
// executable name). A null reader gives 0; a null writer stores nothing.
struct DownloadReportRecord {
  uint32_t (*readDuration)(const WsString& recordName) = nullptr;
  int32_t (*readDisconnects)(const WsString& recordName) = nullptr;
  void (*writeDuration)(const WsString& recordName, uint32_t value) = nullptr;
  void (*writeDisconnects)(const WsString& recordName, int32_t value) = nullptr;
};

// The settings that name the report host: the string value "reporthost" of
// the key "SOFTWARE\Vantorel\KV Downloader", read from the current user's
// root, then from the machine root.
extern const char kReportHostKey[];
extern const char kReportHostValue[];

// The report service's host (a name or address, optionally ":port"): the
// setting when it holds a well-formed host, else the build-time default.
WsString GetReportHost();
// The build-time default host.
WsString GetDefaultReportHost();
// True for a host name, an IPv4 address or a bracketed IPv6 address, each
// optionally followed by ":" and a port number; nothing that could carry a
// path, a query, user information or a blank into the URL.
bool IsWellFormedReportHost(const WsString& host);

class DownloadReport {
 public:
  // The product title and version of the report's user agent.
  static constexpr const char kProductTitle[] = "KV Downloader";
  static constexpr const char kProductVersion[] = "1.0.1";
  // How long Send waits for the service.
  static constexpr int32_t kSubmitTimeoutMs = 15000;

  // Reads duration and disconnects from the record; fileName is the name
  // offered for saving (string 130); the report host is GetReportHost().
  DownloadReport(const WsString& recordName, const WsString& fileName,
                 const DownloadReportRecord& record);
  virtual ~DownloadReport();

  void SetFileSize(uint64_t size) { fileSize_ = size; }
  void SetDataReceived(uint64_t bytes) { dataReceived_ = bytes; }
  void SetLastError(int32_t status) { lastError_ = status; }
  // 0 when the download completed, 1 otherwise.
  void SetCanceled(int32_t canceled) { canceled_ = canceled; }
  void AddDuration(uint32_t milliseconds) { duration_ += milliseconds; }
  void AddDisconnect() { ++disconnects_; }

  // Writes disconnects, then duration, to the record.
  void Persist();
  // Opens a request, sets its URL, adds the eight parameters and submits it
  // with a 15000 ms time-out. Nothing is shown, nothing is returned; a
  // request that cannot be opened or given its URL drops the report. The
  // request is left open. The proxy credential prompt stops asking first
  // (the credentials given during the run still serve).
  void Send();

  // The URL that Send gives the request: "http://" + host +
  // "/cgi-bin/redirect.cgi".
  WsString GetReportUrl() const;

  int32_t GetCanceled() const { return canceled_; }
  uint32_t GetDuration() const { return duration_; }
  uint64_t GetFileSize() const { return fileSize_; }
  uint64_t GetDataReceived() const { return dataReceived_; }
  int32_t GetDisconnects() const { return disconnects_; }
  int32_t GetLastError() const { return lastError_; }
  const WsString& GetFileName() const { return fileName_; }
  const WsString& GetRecordName() const { return recordName_; }

  // Seams for tests and for the program's own setting: another host, a
  // shorter wait.
  void SetReportHost(const WsString& host) { reportHost_ = host; }
  void SetSubmitTimeout(int32_t milliseconds) { submitTimeoutMs_ = milliseconds; }

 private:
  int32_t canceled_ = 0;
  uint32_t duration_ = 0;
  uint64_t fileSize_ = 0;
  uint64_t dataReceived_ = 0;
  int32_t disconnects_ = 0;
  int32_t lastError_ = 0;
  WsString fileName_;
  WsString recordName_;
  DownloadReportRecord record_;
  WsString reportHost_;
  int32_t submitTimeoutMs_ = kSubmitTimeoutMs;
};
