// An abort that comes while the worker has started but not yet opened its
// session (held here at a gate before its transfer) is remembered: the
// transfer ends as soon as the session opens instead of running on until
// the server or the receive time-out ends it. So a synchronous submit keeps
// its time-out and a cancel returns, and the next transfer is not aborted
// by the old request.
#include <gtest/gtest.h>

#include "http_test_server.h"
#include "requests_env.h"
#include "worker_gate.h"
#include "wshttp/ws_http_manager.h"

namespace {

using requests_test::RequestsEnvironment;
using requests_test::Stopwatch;
using requests_test::WorkerGate;

// Held at the gate for 1.5 s; a transfer that ran on after that would wait
// the whole 30 s receive time-out for the silent server.
constexpr int kGateHoldMs = 1500;
constexpr uint32_t kReceiveTimeoutMs = 30000;
constexpr long long kBoundMs = 10000;

// The gate outlives the manager, whose destructor ends the workers.
class GatedManager : public WsHttpManager {
 public:
  explicit GatedManager(WorkerGate& gate) : gate_(gate) {}
  WsHttpRequest* CreateRequest(const WsString& product, const WsString& version) override {
    WsHttpRequest* request = WsHttpManager::CreateRequest(product, version);
    request->Session().SetReceiveTimeout(kReceiveTimeoutMs);
    request->SetWorkerStartHook([this] { gate_.pass(); });
    return request;
  }

 private:
  WorkerGate& gate_;
};

class EarlyAbort : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.set_scenario("/silent", "stallheaders");
    ASSERT_EQ(manager_.Open("KV Downloader", "1.0.1", handle_), 0);
    ASSERT_EQ(manager_.SetUrl(handle_, server_.url("/silent")), 0);
  }

  RequestsEnvironment env_;
  http_test::HttpTestServer server_;
  WorkerGate gate_{kGateHoldMs};
  GatedManager manager_{gate_};
  RequestHandle handle_ = 0;
};

TEST_F(EarlyAbort, SubmitTimingOutBeforeTheSessionOpenedKeepsItsBound) {
  Stopwatch clock;
  EXPECT_EQ(manager_.Submit(handle_, 100), WsErrorTimeout);
  EXPECT_LT(clock.ms(), kBoundMs);
  EXPECT_EQ(manager_.Check(handle_, 0), WsStatusRequestIdle);
  // The aborted transfer ended before it sent anything.
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(EarlyAbort, CancelBeforeTheSessionOpenedReturns) {
  ASSERT_EQ(manager_.Submit(handle_, 0), 0);
  ASSERT_TRUE(gate_.wait_entered(kBoundMs));
  Stopwatch clock;
  EXPECT_EQ(manager_.Cancel(handle_), 0);
  EXPECT_LT(clock.ms(), kBoundMs);
  EXPECT_EQ(manager_.Check(handle_, 0), WsStatusRequestIdle);
  EXPECT_EQ(server_.request_count(), 0u);

  // The remembered abort belonged to that transfer only.
  gate_.open();
  server_.set_scenario("/file", "body=hello");
  ASSERT_EQ(manager_.SetUrl(handle_, server_.url("/file")), 0);
  EXPECT_EQ(manager_.Submit(handle_, 20000), 0);
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(EarlyAbort, CloseBeforeTheSessionOpenedReturns) {
  ASSERT_EQ(manager_.Submit(handle_, 0), 0);
  ASSERT_TRUE(gate_.wait_entered(kBoundMs));
  Stopwatch clock;
  EXPECT_EQ(manager_.Close(handle_), 0);
  EXPECT_LT(clock.ms(), kBoundMs);
  EXPECT_EQ(manager_.Check(handle_, 0), WsErrorInvalidHandle);
}

}  // namespace
