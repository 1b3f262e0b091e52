// Fixture of the session suites: the HTTP environment, a target path in the
// throw-away home, Submit with its thrown status caught as a number, and a
// proxy prompt that gives the test proxy's credentials.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "http_test_env.h"
#include "platform/proxy_prompt.h"
#include "wshttp/ws_http_session.h"
#include "wshttp/ws_status.h"

namespace http_test {

class SessionTest : public ::testing::Test {
 protected:
  std::string target() const { return env_.home().root() + "/target.bin"; }

  // 0 when Submit returned, else the WsStatus it threw.
  static int32_t submit(WsHttpSession& session, const std::string& url, WsString* response = nullptr) {
    WsString local;
    try {
      session.Submit(url, response ? *response : local);
      return 0;
    } catch (WsStatus status) {
      return status;
    }
  }

  static WsDownloadProgress progress_of(const WsHttpSession& session) {
    WsDownloadProgress p;
    session.GetProgress(p);
    return p;
  }

  mutable HttpEnvironment env_;
};

// Answers every proxy demand with the user and password the test proxy
// requires ("alice", "s3cret").
class GivingPrompt : public dl::platform::ProxyCredentialPrompt {
 public:
  bool ask(const dl::platform::ProxyChallenge&, const dl::platform::ProxyPromptCancel&,
           dl::platform::ProxyCredentials* credentials) override {
    credentials->user = "alice";
    credentials->password = "s3cret";
    return true;
  }
};

}  // namespace http_test
