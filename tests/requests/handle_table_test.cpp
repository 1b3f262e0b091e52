// The request manager's handle table: numbering from 1 without reuse, every
// operation refusing a handle that names no request (and leaving its
// out-parameters alone), a failed open, the library-log switch, and the
// manager ending the transfers of requests left open.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "http_test_server.h"
#include "requests_env.h"
#include "wshttp/library_log_switch.h"
#include "wshttp/ws_http_manager.h"
#include "wshttp/ws_files.h"
#include "wshttp/ws_registry.h"

namespace {

using requests_test::RequestsEnvironment;
using requests_test::Stopwatch;

// Handle numbering: the first two opens get 1 and 2, and closing handle 1 does not free its
// number, so the third open gets 3 rather than 1.
TEST(HandleTable, HandlesCountFromOneAndAreNeverReused) {
  RequestsEnvironment env;
  WsHttpManager manager;
  // Each handle starts at -7, so an Open that wrote nothing would fail the equality checks below.
  RequestHandle first = -7;
  RequestHandle second = -7;
  RequestHandle third = -7;
  EXPECT_EQ(manager.Open("KV Downloader", "1.0.1", first), 0);
  EXPECT_EQ(manager.Open("KV Downloader", "1.0.1", second), 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(manager.Close(first), 0);
  EXPECT_EQ(manager.Open("KV Downloader", "1.0.1", third), 0);
  EXPECT_EQ(third, 3);
  // Handle 1 was not reissued, so it still names no request and a second Close of it is refused.
  EXPECT_EQ(manager.Close(first), WsErrorInvalidHandle);
  // Closing and reopening around it left request 2 in its idle state.
  EXPECT_EQ(manager.Check(second, 0), WsStatusRequestIdle);
}

TEST(HandleTable, EveryOperationRefusesAHandleThatNamesNoRequest) {
  RequestsEnvironment env;
  WsHttpManager manager;
  RequestHandle opened = 0;
  ASSERT_EQ(manager.Open("KV Downloader", "1.0.1", opened), 0);
  RequestHandle closed = 0;
  ASSERT_EQ(manager.Open("KV Downloader", "1.0.1", closed), 0);
  ASSERT_EQ(manager.Close(closed), 0);

  using Operation = std::function<int32_t(RequestHandle)>;
  // Each entry pairs a label for failure messages with a lambda that forwards the handle to one
  // manager call, so one loop can try every operation on every bad handle.
  const std::pair<const char*, Operation> operations[] = {
      {"Close", [&](RequestHandle h) { return manager.Close(h); }},
      {"Cancel", [&](RequestHandle h) { return manager.Cancel(h); }},
      {"Submit", [&](RequestHandle h) { return manager.Submit(h, 0); }},
      {"Check", [&](RequestHandle h) { return manager.Check(h, 0); }},
      {"SetUrl", [&](RequestHandle h) { return manager.SetUrl(h, "http://127.0.0.1/"); }},
      {"AddUrlParameter", [&](RequestHandle h) { return manager.AddUrlParameter(h, "a", "b"); }},
      {"SetStreamToFile(path)",
       [&](RequestHandle h) { return manager.SetStreamToFile(h, true, "/nonexistent/x"); }},
      {"SetStreamToFile", [&](RequestHandle h) { return manager.SetStreamToFile(h, false); }},
      {"GetDownloadProgress",
       [&](RequestHandle h) {
         // The five out-parameters get distinct sentinel values, so a refusing GetDownloadProgress
         // that wrote any of them fails the checks after the call.
         int32_t status = 11;
         uint64_t received = 12;
         uint64_t total = 13;
         uint32_t elapsed = 14;
         uint32_t remaining = 15;
         const int32_t result =
             manager.GetDownloadProgress(h, status, received, total, elapsed, remaining);
         EXPECT_EQ(status, 11);
         EXPECT_EQ(received, 12u);
         EXPECT_EQ(total, 13u);
         EXPECT_EQ(elapsed, 14u);
         EXPECT_EQ(remaining, 15u);
         return result;
       }},
      {"IsValidUrl",
       [&](RequestHandle h) {
         // `valid` starts false and must still be false after the refused call.
         bool valid = false;
         const int32_t result = manager.IsValidUrl(h, "http://127.0.0.1/", valid);
         EXPECT_FALSE(valid);
         return result;
       }},
  };
  // The bad handles are zero, negatives and the int extremes, plus the closed handle 2 and 3
  // (closed + 1), which was never issued.
  const RequestHandle bad[] = {0, -1, INT_MIN, closed, closed + 1, INT_MAX};
  for (const auto& [name, operation] : operations) {
    for (const RequestHandle handle : bad) {
      EXPECT_EQ(operation(handle), WsErrorInvalidHandle) << name << " on handle " << handle;
    }
  }
  // The open request is untouched by all of that.
  EXPECT_EQ(manager.Check(opened, 0), WsStatusRequestIdle);
}

// A manager whose requests cannot be made.
class FailingManager : public WsHttpManager {
 public:
  // A nonzero `thrown` makes CreateRequest throw it as a WsStatus, and zero makes it throw
  // std::bad_alloc, so both failure kinds of Open can be tested.
  explicit FailingManager(int32_t thrown) : thrown_(thrown) {}
  WsHttpRequest* CreateRequest(const WsString&, const WsString&) override {
    if (thrown_ != 0) throw static_cast<WsStatus>(thrown_);
    throw std::bad_alloc();
  }

 private:
  int32_t thrown_;
};

TEST(HandleTable, FailedOpenIssuesNoHandle) {
  RequestsEnvironment env;
  // Open must return a thrown WsStatus as its own value and map std::bad_alloc to WsErrorUnknown.
  for (const int32_t thrown : {static_cast<int32_t>(WsErrorOpenSession), 0}) {
    FailingManager manager(thrown);
    // The handle starts at 5, so the check below proves that a failed Open resets it to 0.
    RequestHandle handle = 5;
    EXPECT_EQ(manager.Open("KV Downloader", "1.0.1", handle), thrown != 0 ? thrown : WsErrorUnknown);
    EXPECT_EQ(handle, 0);
    // A count of 0 shows the failed request never entered the table.
    EXPECT_EQ(manager.Count(), 0);
  }
}

TEST(LibraryLogSwitch, ManagerStartsAndEndsTheLogNamedByTheSwitch) {
  RequestsEnvironment env;
  const std::string path = env.home().root() + "/wshttp-library.log";
  // The value named kLibraryLogSwitchValue under the switch key gives the log path, and the
  // manager's constructor reads it.
  ASSERT_TRUE(RegSetString(GetLibraryLogSwitchKey(), kLibraryLogSwitchValue, path,
                           kWsRegLocalMachine));
  // The stale text must be replaced, not appended to, as checked further down.
  dltest::TestHome::write_file(path, "left over from an earlier run\n");
  {
    WsHttpManager manager;
    EXPECT_TRUE(IsLibraryLogging());
    // Handle 1 is checked before any Open, so it is refused, and the call puts a Check entry and
    // exit pair in the log.
    EXPECT_EQ(manager.Check(1, 0), WsErrorInvalidHandle);
    RequestHandle handle = 0;
    // The handle is deliberately left open, so the destructor has to close it.
    EXPECT_EQ(manager.Open("KV Downloader", "1.0.1", handle), 0);
  }
  EXPECT_FALSE(IsLibraryLogging());

  const std::string separator(48, '-');
  const std::string log = dltest::TestHome::read_file(path);
  // rfind with position 0 matches only at the start, so the log must begin with the header, the
  // separator and a timestamped line.
  EXPECT_EQ(log.rfind("WsHttp Library\n" + separator + "\n[", 0), 0u) << log;
  EXPECT_EQ(log.find("left over"), std::string::npos);
  const size_t opened = log.find("]: <WsHttpManager::WsHttpManager>\n");
  const size_t check = log.find("]: <WsHttpManager::Check>\n");
  const size_t checked = log.find("]: </WsHttpManager::Check>\n");
  const size_t closed = log.find("]: </WsHttpManager::WsHttpManager>\n");
  ASSERT_NE(opened, std::string::npos) << log;
  EXPECT_LT(opened, check);
  EXPECT_LT(check, checked);
  // Searching from `checked` requires the Open lines to come after the Check lines.
  const size_t open = log.find("]: <WsHttpManager::Open>\n", checked);
  const size_t detail = log.find("]: \tOpening new HTTP session for KV Downloader 1.0.1\n", checked);
  const size_t opened_request = log.find("]: </WsHttpManager::Open>\n", checked);
  EXPECT_LT(open, detail);
  EXPECT_LT(detail, opened_request);
  // The request left open is closed by the manager before its log ends.
  EXPECT_LT(opened_request, log.find("]: </WsHttpSession::WsHttpSession>\n", opened_request));
  // The session destructor's exit line falls before the manager destructor's exit line.
  EXPECT_LT(log.find("]: </WsHttpSession::WsHttpSession>\n", opened_request), closed);
  EXPECT_LT(checked, closed);
  EXPECT_NE(closed, std::string::npos) << log;
  const std::string tail = separator + "\n";
  // The log's last line is the separator.
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  EXPECT_NE(log.find("\n" + separator + "\n[", closed), std::string::npos);
  // A summary block follows the manager's exit line.
  EXPECT_NE(log.find("]: ***SUMMARY***\n" + separator + "\n", closed), std::string::npos) << log;
}

TEST(LibraryLogSwitch, NoSwitchValueMeansNoLibraryLog) {
  RequestsEnvironment env;
  const std::string path = env.home().root() + "/wshttp-library.log";
  // The path is stored under a different value name, so the switch is absent, no log starts and no
  // file is created.
  ASSERT_TRUE(RegSetString(GetLibraryLogSwitchKey(), "someothervalue", path, kWsRegLocalMachine));
  {
    WsHttpManager manager;
    EXPECT_FALSE(IsLibraryLogging());
    RequestHandle handle = 0;
    EXPECT_EQ(manager.Open("KV Downloader", "1.0.1", handle), 0);
    EXPECT_EQ(manager.Close(handle), 0);
  }
  EXPECT_FALSE(FileExists(path));
}

// The server stalls before sending headers, so the transfer would hang; destroying the manager
// must end it well inside the 10 s bound.
TEST(ManagerLifetime, DestroyingTheManagerEndsTheTransfersLeftOpen) {
  RequestsEnvironment env;
  http_test::HttpTestServer server;
  server.set_scenario("/stall", "stallheaders");
  Stopwatch clock;
  {
    WsHttpManager manager;
    RequestHandle handle = 0;
    ASSERT_EQ(manager.Open("KV Downloader", "1.0.1", handle), 0);
    ASSERT_EQ(manager.SetUrl(handle, server.url("/stall")), 0);
    ASSERT_EQ(manager.Submit(handle, 0), 0);
    // The wait makes sure the request is really in flight before the manager is destroyed.
    ASSERT_TRUE(server.wait_for_requests(1, 10000));
  }
  EXPECT_LT(clock.ms(), 10000);
}

}  // namespace
