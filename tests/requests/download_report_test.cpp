// The closing report: the exact query the report service receives, the two
// counters read from and stored to the per-download record, the report host
// setting, and a report service that is down or never answers. Every report
// goes to the loopback test server.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "app/download_record.h"
#include "http_test_server.h"
#include "requests_env.h"
#include "wshttp/download_report.h"
#include "wshttp/ws_registry.h"

namespace {

using requests_test::RequestsEnvironment;
using requests_test::Stopwatch;

// kRecordName names the per-download record the counters are read from and stored to. kReportPath
// is the path every report request carries before its query.
constexpr char kRecordName[] = "Downloader";
constexpr char kReportPath[] = "/cgi-bin/redirect.cgi";

// The application's record functions, as the program binds them.
const DownloadReportRecord kRecord{&downloader::ReadDownloadDuration,
                                   &downloader::ReadDownloadDisconnects,
                                   &downloader::WriteDownloadDuration,
                                   &downloader::WriteDownloadDisconnects};

// Builds the host:port form that the report host setting accepts.
std::string LoopbackHost(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// A loopback port that nothing listens on.
uint16_t ClosedPort() {
  // Binding to port 0 makes the kernel pick a free loopback port, and getsockname reads it back.
  // Closing the socket then leaves that port with no listener, so a connect to it is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Members are built in declaration order, so env_ exists before server_ and is destroyed after it.
class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host setting points every report of these tests at the loopback
    // server, before any report is made.
    ASSERT_TRUE(RegSetString(kReportHostKey, kReportHostValue, LoopbackHost(server_.port()),
                             kWsRegCurrentUser));
  }

  // The one request the service received.
  http_test::RecordedRequest OnlyRequest() {
    // Waits up to 20 s for one request. The size check catches extra requests. An empty list
    // returns a default request, so the caller's field checks fail instead of reading past the
    // end.
    EXPECT_TRUE(server_.wait_for_requests(1, 20000));
    const auto requests = server_.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? http_test::RecordedRequest() : requests.front();
  }

  RequestsEnvironment env_;
  http_test::HttpTestServer server_;
};

TEST_F(Report, QueryCarriesTheEightParametersInOrder) {
  struct Row {
    const char* what;
    int32_t canceled;
    uint32_t addedDuration;
    uint64_t fileSize;
    uint64_t received;
    int disconnects;
    int32_t lastError;
    const char* fileName;
    const char* query;
  };
  // Each query shows the fixed order: dest, status, duration, filesize, dataReceived, disconnects,
  // filename, lastError. canceled 1 gives status=canceled and 0 gives success. The error is
  // written in hex with a 0x prefix.
  const Row rows[] = {
      {"a clean run", 0, 0, 0, 0, 0, 0, "CorvaneSetup.exe",
       "?&dest=downloaderreport&status=success&duration=0&filesize=0&dataReceived=0"
       "&disconnects=0&filename=CorvaneSetup%2Eexe&lastError=0x0"},
      {"a cancelled run of a file over 4 GiB after lost connections", 1, 1234567,
       5000000000ull, 4294967297ull, 3, WsErrorConnection, "CorvaneSetup.exe",
       "?&dest=downloaderreport&status=canceled&duration=1234567&filesize=5000000000"
       "&dataReceived=4294967297&disconnects=3&filename=CorvaneSetup%2Eexe"
       "&lastError=0x80002001"},
      {"a name with a blank and a non-ASCII byte", 0, 42, 10, 10, 0, WsErrorTimeout,
       "Corvane Setup \xE9t\xE9.exe",
       "?&dest=downloaderreport&status=success&duration=42&filesize=10&dataReceived=10"
       "&disconnects=0&filename=Corvane%20Setup%20%E9t%E9%2Eexe&lastError=0x80002005"},
  };
  for (const Row& row : rows) {
    // Emptied for each row, so OnlyRequest sees only this row's report.
    server_.clear_requests();
    DownloadReport report(kRecordName, row.fileName, kRecord);
    report.SetCanceled(row.canceled);
    report.AddDuration(row.addedDuration);
    report.SetFileSize(row.fileSize);
    report.SetDataReceived(row.received);
    // Each AddDisconnect adds one, so three calls give disconnects=3.
    for (int i = 0; i < row.disconnects; ++i) report.AddDisconnect();
    report.SetLastError(row.lastError);
    report.Send();

    const http_test::RecordedRequest request = OnlyRequest();
    EXPECT_EQ(request.method, "GET") << row.what;
    EXPECT_EQ(request.path, std::string(kReportPath) + row.query) << row.what;
    EXPECT_EQ(request.header("User-Agent"), "KvWebServiceClient (kvwshttp 3.1.0;KV Downloader 1.0.1;)")
        << row.what;
  }
}

TEST_F(Report, CountersComeFromTheRecordAndGoBackToIt) {
  // Without a record both counters start at 0.
  {
    // The environment is fresh, so no record exists yet.
    DownloadReport fresh(kRecordName, "CorvaneSetup.exe", kRecord);
    EXPECT_EQ(fresh.GetDuration(), 0u);
    EXPECT_EQ(fresh.GetDisconnects(), 0);
    EXPECT_EQ(fresh.GetCanceled(), 0);
    EXPECT_EQ(fresh.GetLastError(), 0);
    EXPECT_EQ(fresh.GetFileName(), "CorvaneSetup.exe");
    EXPECT_EQ(fresh.GetRecordName(), kRecordName);
  }
  // Writes the record directly, standing for what an earlier run stored.
  downloader::WriteDownloadDuration(kRecordName, 60000);
  downloader::WriteDownloadDisconnects(kRecordName, 2);
  // Another copy of the program keeps its own record.
  downloader::WriteDownloadDuration("OtherDownloader", 999);

  // The constructor loads both counters from the record named kRecordName.
  DownloadReport report(kRecordName, "CorvaneSetup.exe", kRecord);
  EXPECT_EQ(report.GetDuration(), 60000u);
  EXPECT_EQ(report.GetDisconnects(), 2);
  report.AddDuration(1500);
  report.AddDuration(500);
  report.AddDisconnect();
  // Nothing is stored until Persist.
  EXPECT_EQ(downloader::ReadDownloadDuration(kRecordName), 60000u);
  report.Persist();
  // 60000 + 1500 + 500 = 62000 and 2 + 1 = 3 disconnects, while the other record keeps its own
  // 999.
  EXPECT_EQ(downloader::ReadDownloadDuration(kRecordName), 62000u);
  EXPECT_EQ(downloader::ReadDownloadDisconnects(kRecordName), 3);
  EXPECT_EQ(downloader::ReadDownloadDuration("OtherDownloader"), 999u);

  // The next run starts from the stored counters and reports both runs.
  DownloadReport next(kRecordName, "CorvaneSetup.exe", kRecord);
  next.AddDuration(1000);
  next.Send();
  const std::string path = OnlyRequest().path;
  // The 62000 stored plus the 1000 added give 63000. The & on both sides make the whole field
  // match, not a prefix.
  EXPECT_NE(path.find("&duration=63000&"), std::string::npos) << path;
  EXPECT_NE(path.find("&disconnects=3&"), std::string::npos) << path;
}

TEST_F(Report, ServiceDownDropsTheReportQuietly) {
  DownloadReport report(kRecordName, "CorvaneSetup.exe", kRecord);
  // Overrides the host for this report only, pointing it at a port where the connect is refused.
  report.SetReportHost(LoopbackHost(ClosedPort()));
  Stopwatch clock;
  report.Send();
  // The bound equals kSubmitTimeoutMs, so a send that waited out the full default time-out would
  // fail this check.
  EXPECT_LT(clock.ms(), 15000);
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(Report, ServiceThatNeverAnswersEndsTheWait) {
  // The server takes the request but never sends headers.
  server_.set_scenario(kReportPath, "stallheaders");
  DownloadReport report(kRecordName, "CorvaneSetup.exe", kRecord);
  // Lowered from the 15000 ms default, so Send ends near 300 ms. The 290 lower bound allows for
  // timer granularity.
  report.SetSubmitTimeout(300);
  Stopwatch clock;
  report.Send();
  EXPECT_GE(clock.ms(), 290);
  EXPECT_LT(clock.ms(), 10000);
  EXPECT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(DownloadReport::kSubmitTimeoutMs, 15000);
}

TEST(ReportHost, SettingReplacesTheBuildDefaultWhenWellFormed) {
  RequestsEnvironment env;
  EXPECT_EQ(GetReportHost(), GetDefaultReportHost());
  EXPECT_FALSE(GetDefaultReportHost().empty());

  // With no user setting, the local-machine value replaces the build default.
  ASSERT_TRUE(RegSetString(kReportHostKey, kReportHostValue, "reports.example.net:8080",
                           kWsRegLocalMachine));
  EXPECT_EQ(GetReportHost(), "reports.example.net:8080");
  // A user setting takes precedence over the machine's.
  ASSERT_TRUE(RegSetString(kReportHostKey, kReportHostValue, "127.0.0.1:9", kWsRegCurrentUser));
  EXPECT_EQ(GetReportHost(), "127.0.0.1:9");
  DownloadReport report(kRecordName, "CorvaneSetup.exe", kRecord);
  EXPECT_EQ(report.GetReportUrl(), "http://127.0.0.1:9/cgi-bin/redirect.cgi");

  // A malformed user setting falls back to the machine's, then the default.
  ASSERT_TRUE(RegSetString(kReportHostKey, kReportHostValue, "evil.example/x?", kWsRegCurrentUser));
  EXPECT_EQ(GetReportHost(), "reports.example.net:8080");
  // An empty value is not well formed (see the "" row below), so the build default is used.
  ASSERT_TRUE(RegSetString(kReportHostKey, kReportHostValue, "", kWsRegLocalMachine));
  EXPECT_EQ(GetReportHost(), GetDefaultReportHost());
}

TEST(ReportHost, OnlyHostsAndPortsAreWellFormed) {
  // Host names, IPv4 with a port, and bracketed IPv6 with or without a port pass. Fails: empty
  // input, an empty, zero, out-of-range or second port, user info, a path, query or fragment,
  // blanks, control characters, a leading dot, an unclosed bracket, or text after the bracket.
  const std::pair<const char*, bool> rows[] = {
      {"www.example.com", true},
      {"127.0.0.1:8080", true},
      {"[::1]:8080", true},
      {"[::1]", true},
      {"report-host", true},
      {"", false},
      {"host:", false},
      {"host:0", false},
      {"host:65536", false},
      {"host:80:81", false},
      {"user@host", false},
      {"host/path", false},
      {"host?x=1", false},
      {"host#frag", false},
      {"a host", false},
      {"host\r\nX: y", false},
      {".host", false},
      {"[::1", false},
      {"[::1]x", false},
  };
  for (const auto& [host, wellFormed] : rows) {
    EXPECT_EQ(IsWellFormedReportHost(host), wellFormed) << host;
  }
  // A 256-character name is refused although it holds only letters.
  EXPECT_FALSE(IsWellFormedReportHost(std::string(256, 'a')));
}

}  // namespace
