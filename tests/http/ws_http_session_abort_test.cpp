// Aborting a session from another thread at each step of a transfer, and
// reading its progress while it runs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "http_test_server.h"
#include "platform/proxy_prompt.h"
#include "session_fixture.h"

using namespace http_test;

namespace {

class AbortTest : public SessionTest {
 protected:
  // Runs Submit on a worker, waits until the server saw `requests`
  // requests and, when given, until `reached` holds (else a little
  // longer), aborts, and returns how long the worker took to end after the
  // abort.
  long long abort_while_running(WsHttpSession& session, const std::string& url, size_t requests,
                                int32_t* result, WsString* response,
                                const std::function<bool()>& reached = nullptr) {
    std::atomic<bool> ended{false};
    std::thread worker([&] {
      *result = submit(session, url, response);
      ended = true;
    });
    EXPECT_TRUE(server_.wait_for_requests(requests, 5000));
    if (reached) {
      Stopwatch waited;
      while (!reached() && waited.ms() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_TRUE(reached()) << "the worker never reached the step to abort";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(ended.load());
    Stopwatch watch;
    session.Abort();
    worker.join();
    return watch.ms();
  }

  HttpTestServer server_;
};

TEST_F(AbortTest, AbortBeforeSubmitIsRemembered) {
  server_.set_scenario("/f", "body=x");
  WsHttpSession session;
  session.Abort();
  Stopwatch watch;
  EXPECT_EQ(WsErrorConnection, submit(session, server_.url("/f")));
  EXPECT_LT(watch.ms(), kPromptBoundMs);
  EXPECT_EQ(WsStatusSessionClosed, progress_of(session).sessionStatus);
  EXPECT_EQ(0u, server_.request_count());
  session.ResetAbort();
  EXPECT_EQ(0, submit(session, server_.url("/f")));
}

TEST_F(AbortTest, AbortWhileWaitingForTheAnswerEndsTheSend) {
  server_.set_scenario("/f", "stallheaders");
  WsHttpSession session;
  int32_t result = 0;
  WsString response;
  EXPECT_LT(abort_while_running(session, server_.url("/f"), 1, &result, &response), kPromptBoundMs);
  EXPECT_EQ(WsErrorSendFailed, result);
  EXPECT_EQ(WsStatusSessionClosed, progress_of(session).sessionStatus);
}

TEST_F(AbortTest, AbortDuringTheReadReturnsWithoutCompleting) {
  server_.set_scenario("/f", "size=100000 stall=40000");
  WsHttpSession session;
  session.SetStreamToFile(true, target());
  int32_t result = -1;
  WsString response = "unchanged";
  // Aborted once the bytes before the stall are held, so the count below
  // does not hang on how fast a loaded machine reads them.
  EXPECT_LT(abort_while_running(session, server_.url("/f"), 1, &result, &response,
                                [&] { return progress_of(session).bytesReceived == 40000u; }),
            kPromptBoundMs);
  EXPECT_EQ(0, result);
  WsDownloadProgress p = progress_of(session);
  EXPECT_EQ(WsStatusSessionClosed, p.sessionStatus);
  EXPECT_EQ(40000u, p.bytesReceived);
  EXPECT_EQ("", response);  // emptied at the start, never set to the path
  // The held bytes carry to the next attempt.
  session.ResetAbort();
  server_.set_scenario("/f", "size=100000");
  EXPECT_EQ(0, submit(session, server_.url("/f")));
  EXPECT_TRUE(read_file(target()) == pattern_payload(100000));
}

TEST_F(AbortTest, AbortDuringTheTlsHandshakeEndsTheSend) {
  // A listener that never accepts: the connection is made by the kernel,
  // the handshake gets no answer.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, ::listen(listener, 4));
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  WsHttpSession session;
  int32_t result = 0;
  std::thread worker([&] {
    result = submit(session, "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/f");
  });
  pollfd pending{listener, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&pending, 1, 5000));  // the connection waits in the backlog
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Stopwatch watch;
  session.Abort();
  worker.join();
  EXPECT_LT(watch.ms(), kPromptBoundMs);
  EXPECT_EQ(WsErrorSendFailed, result);
  ::close(listener);
}

class WaitingPrompt : public dl::platform::ProxyCredentialPrompt {
 public:
  bool ask(const dl::platform::ProxyChallenge&, const dl::platform::ProxyPromptCancel& cancel,
           dl::platform::ProxyCredentials*) override {
    asking = true;
    while (!cancel.wait_for_cancel(50)) {
    }
    return false;
  }
  std::atomic<bool> asking{false};
};

TEST_F(AbortTest, AbortCancelsTheProxyPrompt) {
  server_.require_proxy_credentials("alice", "s3cret");
  env_.use_proxy(server_.port());
  auto prompt = std::make_shared<WaitingPrompt>();
  dl::platform::set_proxy_credential_prompt(prompt);
  WsHttpSession session;
  int32_t result = 0;
  WsString response;
  // Aborted once the prompt is open: an abort before the status query would
  // end the send, not the prompt.
  EXPECT_LT(abort_while_running(session, "http://127.0.0.1:9/f", 1, &result, &response,
                                [&] { return prompt->asking.load(); }),
            kPromptBoundMs);
  EXPECT_EQ(WsErrorProxyAuthentication, result);
  dl::platform::set_proxy_credential_prompt(nullptr);
}

TEST_F(AbortTest, ProgressCopiesAreConsistentWhileTheTransferRuns) {
  const uint64_t size = 2 * 1024 * 1024;
  server_.set_scenario("/f", Scenario::parse("size=" + std::to_string(size) + " throttle=8000000"));
  WsHttpSession session;
  session.SetStreamToFile(true, target());
  std::atomic<bool> done{false};
  std::thread worker([&] {
    EXPECT_EQ(0, submit(session, server_.url("/f")));
    done = true;
  });
  uint64_t last = 0;
  int copies = 0;
  while (!done.load()) {
    WsDownloadProgress p = progress_of(session);
    EXPECT_GE(p.bytesReceived, last);
    if (p.sessionStatus == WsStatusReceiving) {
      EXPECT_EQ(size, p.totalSize);
      EXPECT_LE(p.bytesReceived, p.totalSize);
    }
    last = p.bytesReceived;
    ++copies;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  worker.join();
  EXPECT_GT(copies, 0);
  EXPECT_EQ(size, progress_of(session).bytesReceived);
}

}  // namespace
