// The closing report as the dialog and the application use it: the dialog
// feeds its counters while it runs, the application sends it once at the
// end of a run that reached the dialog. Bound to DownloadReport in the
// program, to a recording fake in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace downloader {

class ReportPort {
 public:
  virtual ~ReportPort() = default;
  virtual void SetFileSize(uint64_t size) = 0;
  virtual void SetDataReceived(uint64_t bytes) = 0;
  virtual void SetLastError(int32_t status) = 0;
  virtual void SetCanceled(int32_t canceled) = 0;  // 0 or 1
  virtual void AddDuration(uint32_t ms) = 0;
  virtual void AddDisconnect() = 0;
  // Stores the duration and disconnect counters in the download record.
  virtual void Persist() = 0;
  // Sends the report; may throw, the caller ignores what it throws.
  virtual void Send() = 0;
};

// Makes the report of one run, keyed by the executable name.
class ReportFactory {
 public:
  virtual ~ReportFactory() = default;
  virtual std::unique_ptr<ReportPort> Create(const std::string& executable_name) = 0;
};

}  // namespace downloader
