// The plain handle functions against the loopback test server: a transfer's
// end seen once (by Check, or by a submit that found it over), then idle;
// a second submit while one is outstanding; cancel emptying the query; a
// synchronous submit that times out against a stalling server; close during
// a transfer; streaming through the handle functions; refused arguments.
#include <gtest/gtest.h>

#include <string>

#include "http_test_server.h"
#include "requests_env.h"
#include "wshttp/ws_http_api.h"

namespace {

using requests_test::RequestsEnvironment;
using requests_test::Stopwatch;

constexpr int32_t kGenerous = 20000;  // ms: a bound no working call comes near

class HandleFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WsHttpOpen("KV Downloader", "1.0.1", &handle_), 0);
    ASSERT_GT(handle_, 0);
  }
  void TearDown() override { EXPECT_EQ(WsHttpClose(handle_), 0); }

  void Point(const std::string& path, const std::string& knobs) {
    server_.set_scenario(path, knobs);
    ASSERT_EQ(WsHttpSetUrl(handle_, server_.url(path).c_str()), 0);
  }

  // Checks with the dialog's 50 ms wait until the transfer no longer runs.
  int32_t WaitForEnd() {
    Stopwatch clock;
    int32_t result = WsStatusRequestRunning;
    while (result == WsStatusRequestRunning && clock.ms() < kGenerous) {
      result = WsHttpCheck(handle_, 50);
    }
    return result;
  }

  // Submits without waiting and takes the transfer's end once: from the
  // checks, or from the submit itself, whose one look at the worker sees
  // the end of a transfer that was over before it returned (a loaded
  // machine, a server that fails at once). Either way the end is reported
  // exactly once and the request is idle afterwards.
  int32_t SubmitAndWaitForEnd() {
    const int32_t submitted = WsHttpSubmit(handle_, 0);
    if (submitted != 0) return submitted;  // the failure, seen by the submit
    const int32_t checked = WaitForEnd();
    return checked == WsStatusRequestIdle ? 0 : checked;  // idle: the submit saw the success
  }

  RequestsEnvironment env_;
  http_test::HttpTestServer server_;
  RequestHandle handle_ = 0;
};

TEST_F(HandleFunctions, CheckReportsTheEndOnceThenIdle) {
  struct Row {
    const char* knobs;
    int32_t end;
  };
  const Row rows[] = {
      {"body=hello", 0},
      {"status=404", WsErrorNotFound},
      {"size=300000 truncate=1000", WsErrorConnection},
  };
  for (const Row& row : rows) {
    Point("/file", row.knobs);
    EXPECT_EQ(WsHttpCheck(handle_, 0), WsStatusRequestIdle) << row.knobs;
    EXPECT_EQ(SubmitAndWaitForEnd(), row.end) << row.knobs;
    EXPECT_EQ(WsHttpCheck(handle_, 0), WsStatusRequestIdle) << row.knobs;
    EXPECT_EQ(WsHttpCheck(handle_, 50), WsStatusRequestIdle) << row.knobs;
    // The same failure, waited for by the submit itself.
    EXPECT_EQ(WsHttpSubmit(handle_, kGenerous), row.end) << row.knobs;
    EXPECT_EQ(WsHttpCheck(handle_, 0), WsStatusRequestIdle) << row.knobs;
  }
}

TEST_F(HandleFunctions, ProgressOfAnEndedTransfer) {
  Point("/file", "body=hello");
  ASSERT_EQ(WsHttpSubmit(handle_, kGenerous), 0);
  int32_t status = 0;
  uint64_t received = 0;
  uint64_t total = 0;
  uint32_t elapsed = 0;
  uint32_t remaining = 7;
  EXPECT_EQ(WsHttpGetDownloadProgress(handle_, &status, &received, &total, &elapsed, &remaining), 0);
  EXPECT_EQ(status, WsStatusComplete);
  EXPECT_EQ(received, 5u);
  EXPECT_EQ(total, 5u);
}

TEST_F(HandleFunctions, SubmitWhileOutstandingIsAlreadyRunning) {
  Point("/stall", "stallheaders");
  ASSERT_EQ(WsHttpSubmit(handle_, 0), 0);
  EXPECT_EQ(WsHttpSubmit(handle_, 0), WsErrorAlreadyRunning);
  EXPECT_EQ(WsHttpSubmit(handle_, 100), WsErrorAlreadyRunning);
  EXPECT_EQ(WsHttpCheck(handle_, 50), WsStatusRequestRunning);
  ASSERT_TRUE(server_.wait_for_requests(1, kGenerous));
  Stopwatch clock;
  EXPECT_EQ(WsHttpCancel(handle_), 0);
  EXPECT_LT(clock.ms(), 10000);
  EXPECT_EQ(WsHttpCheck(handle_, 0), WsStatusRequestIdle);
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(HandleFunctions, CancelEmptiesTheQueryParameters) {
  Point("/file", "body=hello");
  ASSERT_EQ(WsHttpAddUrlParameter(handle_, "dest", "downloaderreport"), 0);
  ASSERT_EQ(WsHttpAddUrlParameter(handle_, "a b", "1.0"), 0);
  ASSERT_EQ(WsHttpSubmit(handle_, kGenerous), 0);
  EXPECT_EQ(WsHttpCancel(handle_), 0);
  ASSERT_EQ(WsHttpSubmit(handle_, kGenerous), 0);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/file?&dest=downloaderreport&a%20b=1%2E0");
  EXPECT_EQ(requests[1].path, "/file");
}

TEST_F(HandleFunctions, SubmitWithTimeoutAgainstAStallingServer) {
  struct Row {
    const char* path;
    const char* knobs;
  };
  const Row rows[] = {
      {"/silent", "stallheaders"},              // never answers
      {"/halfway", "size=200000 stall=1000"},  // answers, then stops sending
  };
  for (const Row& row : rows) {
    Point(row.path, row.knobs);
    Stopwatch clock;
    EXPECT_EQ(WsHttpSubmit(handle_, 300), WsErrorTimeout) << row.knobs;
    EXPECT_GE(clock.ms(), 290) << row.knobs;
    EXPECT_LT(clock.ms(), 10000) << row.knobs;
    EXPECT_EQ(WsHttpCheck(handle_, 0), WsStatusRequestIdle) << row.knobs;
  }
  // The request is idle, not spent: the next transfer runs.
  Point("/file", "body=again");
  EXPECT_EQ(WsHttpSubmit(handle_, kGenerous), 0);
}

TEST(HandleFunctionsClose, CloseAbortsAndAwaitsARunningTransfer) {
  RequestsEnvironment env;
  http_test::HttpTestServer server;
  server.set_scenario("/halfway", "size=200000 stall=1000");
  RequestHandle handle = 0;
  ASSERT_EQ(WsHttpOpen("KV Downloader", "1.0.1", &handle), 0);
  ASSERT_EQ(WsHttpSetUrl(handle, server.url("/halfway").c_str()), 0);
  ASSERT_EQ(WsHttpSubmit(handle, 0), 0);
  ASSERT_TRUE(server.wait_for_requests(1, kGenerous));
  Stopwatch clock;
  EXPECT_EQ(WsHttpClose(handle), 0);
  EXPECT_LT(clock.ms(), 10000);
  EXPECT_EQ(WsHttpCheck(handle, 0), WsErrorInvalidHandle);
  EXPECT_EQ(WsHttpClose(handle), WsErrorInvalidHandle);
}

TEST(HandleFunctionsOpen, ConsecutiveOpensTakeConsecutiveHandles) {
  RequestsEnvironment env;
  RequestHandle first = 0;
  RequestHandle second = 0;
  RequestHandle third = 0;
  ASSERT_EQ(WsHttpOpen("KV Downloader", "1.0.1", &first), 0);
  ASSERT_EQ(WsHttpOpen("KV Downloader", "1.0.1", &second), 0);
  EXPECT_EQ(second, first + 1);
  ASSERT_EQ(WsHttpClose(first), 0);
  ASSERT_EQ(WsHttpOpen("KV Downloader", "1.0.1", &third), 0);
  EXPECT_EQ(third, second + 1);
  EXPECT_EQ(WsHttpClose(second), 0);
  EXPECT_EQ(WsHttpClose(third), 0);
}

TEST_F(HandleFunctions, StreamsIntoAFileAndBackIntoTheResponse) {
  const std::string target = env_.home().root() + "/target.bin";
  Point("/file", "size=40000");
  ASSERT_EQ(WsHttpSetStreamToFile(handle_, true, target.c_str()), 0);
  ASSERT_EQ(WsHttpSubmit(handle_, kGenerous), 0);
  EXPECT_EQ(dltest::TestHome::read_file(target), http_test::pattern_payload(40000));
  // The form without a path stops streaming: the file is left alone.
  ASSERT_EQ(WsHttpSetStreamToFile(handle_, false, nullptr), 0);
  Point("/other", "body=short");
  ASSERT_EQ(WsHttpSubmit(handle_, kGenerous), 0);
  EXPECT_EQ(dltest::TestHome::read_file(target).size(), 40000u);
}

TEST_F(HandleFunctions, UrlCheckAndRefusedArguments) {
  struct Row {
    const char* url;
    bool valid;
  };
  const Row rows[] = {
      {"http://127.0.0.1/file", true},
      {"HTTPS://downloads.example.com:8443/a?b=c", true},
      {"ftp://downloads.example.com/file", false},
      {"not a url", false},
      {"", false},
  };
  for (const Row& row : rows) {
    bool valid = !row.valid;
    EXPECT_EQ(WsHttpIsValidUrl(handle_, row.url, &valid), 0) << row.url;
    EXPECT_EQ(valid, row.valid) << row.url;
  }

  RequestHandle untouched = 9;
  EXPECT_EQ(WsHttpOpen(nullptr, "1.0.1", &untouched), WsErrorUnknown);
  EXPECT_EQ(untouched, 0);
  EXPECT_EQ(WsHttpOpen("KV Downloader", "1.0.1", nullptr), WsErrorUnknown);
  EXPECT_EQ(WsHttpSetUrl(handle_, nullptr), WsErrorUnknown);
  EXPECT_EQ(WsHttpAddUrlParameter(handle_, "name", nullptr), WsErrorUnknown);
  EXPECT_EQ(WsHttpAddUrlParameter(handle_, nullptr, "value"), WsErrorUnknown);
  bool valid = true;
  EXPECT_EQ(WsHttpIsValidUrl(handle_, nullptr, &valid), WsErrorUnknown);
  EXPECT_TRUE(valid);
  EXPECT_EQ(WsHttpIsValidUrl(handle_, "http://127.0.0.1/", nullptr), WsErrorUnknown);
  int32_t status = 0;
  uint64_t bytes = 0;
  uint32_t ms = 0;
  EXPECT_EQ(WsHttpGetDownloadProgress(handle_, &status, &bytes, nullptr, &ms, &ms), WsErrorUnknown);
}

}  // namespace
