// The application's ports bound to the HTTP library: HttpPort over the plain
// request handle functions, ReportFactory over DownloadReport with the
// per-download record's counters.
#include "app/manager_adapter.h"

#include "app/build_target.h"
#include "app/download_record.h"
#include "app/string_table.h"
#include "wshttp/download_report.h"
#include "wshttp/ws_http_api.h"

namespace downloader {
namespace {

// Forwards each HttpPort call unchanged to the plain handle function of the same name and returns
// its status as it is. The class keeps no state of its own, so one instance serves any number of
// handles.
class ManagerHttpPort : public HttpPort {
 public:
  int32_t Open(const std::string& product, const std::string& version, RequestHandle* handle) override {
    return WsHttpOpen(product.c_str(), version.c_str(), handle);
  }
  int32_t Close(RequestHandle handle) override { return WsHttpClose(handle); }
  int32_t Cancel(RequestHandle handle) override { return WsHttpCancel(handle); }
  // The library function takes a signed timeout, so the port's unsigned value goes through a
  // static_cast. Zero stays zero, which keeps Submit's "return at once" meaning.
  int32_t Submit(RequestHandle handle, uint32_t timeout_ms) override {
    return WsHttpSubmit(handle, static_cast<int32_t>(timeout_ms));
  }
  int32_t Check(RequestHandle handle, uint32_t timeout_ms) override {
    return WsHttpCheck(handle, static_cast<int32_t>(timeout_ms));
  }
  int32_t GetDownloadProgress(RequestHandle handle, int32_t* session_status, uint64_t* bytes_received,
                              uint64_t* total_size, uint32_t* elapsed_ms, uint32_t* seconds_remaining) override {
    return WsHttpGetDownloadProgress(handle, session_status, bytes_received, total_size, elapsed_ms,
                                     seconds_remaining);
  }
  int32_t SetStreamToFile(RequestHandle handle, bool enable, const std::string& path) override {
    return WsHttpSetStreamToFile(handle, enable, path.c_str());
  }
  int32_t SetUrl(RequestHandle handle, const std::string& url) override { return WsHttpSetUrl(handle, url.c_str()); }
  int32_t IsValidUrl(RequestHandle handle, const std::string& url, bool* valid) override {
    return WsHttpIsValidUrl(handle, url.c_str(), valid);
  }
};

// Owns the one DownloadReport of a run. The report is built from the executable name, from
// resource 130 (which LoadResourceString takes from the build rather than from a language table)
// and from four function pointers that read and write the duration and disconnect counters of the
// per-download record.
class ReportAdapter : public ReportPort {
 public:
  explicit ReportAdapter(const std::string& executable_name)
      : report_(executable_name, LoadResourceString(kStrTargetFileName),
                DownloadReportRecord{&ReadDownloadDuration, &ReadDownloadDisconnects, &WriteDownloadDuration,
                                     &WriteDownloadDisconnects}) {
    // The override host is applied only when it is non-empty and IsWellFormedReportHost accepts
    // it; otherwise the report keeps the host it was built with.
    const std::string host = ReportHostOverride();
    if (!host.empty() && IsWellFormedReportHost(host)) report_.SetReportHost(host);
  }
  // Each of these members forwards straight to the DownloadReport member of the same name and adds
  // no logic of its own.
  void SetFileSize(uint64_t size) override { report_.SetFileSize(size); }
  void SetDataReceived(uint64_t bytes) override { report_.SetDataReceived(bytes); }
  void SetLastError(int32_t status) override { report_.SetLastError(status); }
  void SetCanceled(int32_t canceled) override { report_.SetCanceled(canceled); }
  void AddDuration(uint32_t ms) override { report_.AddDuration(ms); }
  void AddDisconnect() override { report_.AddDisconnect(); }
  void Persist() override { report_.Persist(); }
  void Send() override { report_.Send(); }

 private:
  DownloadReport report_;
};

// Each Create builds a new ReportAdapter, so no counters carry over from one run's report to
// another's.
class ReportAdapterFactory : public ReportFactory {
 public:
  std::unique_ptr<ReportPort> Create(const std::string& executable_name) override {
    return std::make_unique<ReportAdapter>(executable_name);
  }
};

}  // namespace

// Both makers hand ownership to the caller through unique_ptr; the objects live as long as the
// caller keeps them.
std::unique_ptr<HttpPort> MakeManagerHttpPort() { return std::make_unique<ManagerHttpPort>(); }
std::unique_ptr<ReportFactory> MakeDownloadReportFactory() { return std::make_unique<ReportAdapterFactory>(); }

}  // namespace downloader
