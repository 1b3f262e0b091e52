// The library log of a session, read as a golden trace: the nested tag
// lines, the detail lines, the closing tags that a throw leaves out, and no
// secret in any line.
#include <gtest/gtest.h>

#include <filesystem>

#include "http_test_server.h"
#include "session_fixture.h"
#include "wshttp/ws_log.h"

using namespace http_test;

namespace {

class LibraryLogTest : public SessionTest {
 protected:
  // SetUp enables the log and starts it before installing it as the library log, so the log is
  // ready before any session in the test body can write to it.
  void SetUp() override {
    path_ = env_.home().root() + "/library.log";
    log_ = std::make_unique<WsLog>(path_);
    log_->SetEnabled(true);
    log_->Start("WsHttp Library");
    SetLibraryLog(log_.get());
  }
  void TearDown() override {
    // The library log is cleared before Close, so nothing can write through the pointer to a log
    // that is already closed.
    SetLibraryLog(nullptr);
    log_->Close();
  }
  // The log's lines after its two header lines, with the port made fixed
  // where it stands as a port (after "host:" or a "Port: " label), never
  // inside another number such as a status.
  std::string trace(uint16_t port) {
    std::string text = read_file(path_);
    // The code finds the first newline, then the next one, and keeps what follows. For "A\nB\nC",
    // the newlines are at 1 and 3, so the result is substr(4), which is "C".
    text = text.substr(text.find('\n', text.find('\n') + 1) + 1);
    const std::string p = std::to_string(port);
    for (const char* label : {"127.0.0.1:", "Port: ", "port: "}) {
      const std::string before(label);
      // Each search restarts from the beginning. The loop still ends because every replacement
      // removes one label-plus-port match, and "PORT" never forms a new one.
      for (size_t at; (at = text.find(before + p)) != std::string::npos;)
        text.replace(at + before.size(), p.size(), "PORT");
    }
    return text;
  }

  std::string path_;
  std::unique_ptr<WsLog> log_;
};

TEST_F(LibraryLogTest, ACompleteTransferReadsAsANestedTrace) {
  HttpTestServer server;
  server.set_scenario("/r", "body=OK type=text/plain");
  {
    WsHttpSession session;
    // A constant tick source makes the elapsed time deterministic, so the trace can expect "Time
    // elapsed: 0".
    session.SetTickSource([] { return 1000u; });
    ASSERT_EQ(0, submit(session, server.url("/r?a=1")));
  }
  EXPECT_EQ(
      "<WsHttpSession::WsHttpSession>\n"
      "<WsHttpSession::Submit>\n"
      "<WsHttpSession::Close>\n\tStatus: 0x40002002\n</WsHttpSession::Close>\n"
      "\t[Submit]: Opening the session...\n"
      "<WsHttpSession::OpenSession>\n\tUserAgent: KvWebServiceClient (kvwshttp 3.1.0;)\n"
      "</WsHttpSession::OpenSession>\n"
      "\t[Submit]: Cracking the URL...\n"
      "<WsHttpSession::CrackUrl>\n\tURL: http://127.0.0.1:PORT/r?a=1\n\tCracked host: 127.0.0.1\n"
      "\tCracked URL: /r?a=1\n\tCracked port: PORT\n</WsHttpSession::CrackUrl>\n"
      "\t[Submit]: Opening the connection...\n"
      "<WsHttpSession::OpenConnection>\n\tHost: 127.0.0.1\n\tPort: PORT\n"
      "</WsHttpSession::OpenConnection>\n"
      "\t[Submit]: Sending the request...\n"
      "<WsHttpSession::SendGetRequest>\n\tURL: /r?a=1\n\tFlags: 0x0\n</WsHttpSession::SendGetRequest>\n"
      "<WsHttpSession::CheckStatusCode>\n\tStatus Code: 200\n</WsHttpSession::CheckStatusCode>\n"
      "\t[Submit]: Getting total data size...\n"
      "<WsHttpSession::GetTotalDataSize>\nTotal data size: 2\n</WsHttpSession::GetTotalDataSize>\n"
      "\t[Submit]: Checking the content type...\n"
      "\tStarting download...\n"
      "\tDownload complete.  Time elapsed: 0\n"
      "<WsHttpSession::Close>\n\tStatus: 0x40002005\n</WsHttpSession::Close>\n"
      "</WsHttpSession::Submit>\n"
      "</WsHttpSession::WsHttpSession>\n"
      "<WsHttpSession::Close>\n\tStatus: 0x40002001\n</WsHttpSession::Close>\n",
      trace(server.port()));
}

TEST_F(LibraryLogTest, AThrowLeavesTheClosingTagsOutAndReportsTheError) {
  HttpTestServer server;
  server.set_scenario("/t", "body=page type=text/html");
  {
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    // Streaming to a file rejects a text/html answer, and that error is thrown out of the
    // content-type check.
    EXPECT_EQ(WsErrorContentType, submit(session, server.url("/t")));
  }
  std::string text = trace(server.port());
  // The error line must be followed directly by the destructor's Close, with no closing tags in
  // between.
  EXPECT_NE(std::string::npos,
            text.find("<WsHttpSession::CheckContentType>\n\tContent Type: text/html\n"
                      "**ERROR: Invalid content type.\n<WsHttpSession::Close>\n\tStatus: 0x40002001\n"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("</WsHttpSession::CheckContentType>"));
  EXPECT_EQ(std::string::npos, text.find("</WsHttpSession::Submit>"));
}

TEST_F(LibraryLogTest, ProxyCredentialsNeverReachALog) {
  HttpTestServer proxy;
  proxy.require_proxy_credentials("alice", "s3cret");
  proxy.set_scenario("/f", "body=x");
  env_.use_proxy(proxy.port());
  // The prompt answers the proxy's credential request. It is cleared after the session so later
  // tests meet no prompt.
  dl::platform::set_proxy_credential_prompt(std::make_shared<GivingPrompt>());
  {
    WsHttpSession session;
    ASSERT_EQ(0, submit(session, "http://127.0.0.1:9/f"));
  }
  dl::platform::set_proxy_credential_prompt(nullptr);
  // The raw file is read here, header lines included, because a secret must not appear anywhere in
  // the log.
  std::string text = read_file(path_);
  EXPECT_NE(std::string::npos, text.find("\tAuthentication result: 0x2F00\n")) << text;
  // Each form is checked separately: the password, its encoded credential, the header name and the
  // user name.
  for (const char* secret : {"s3cret", "YWpsD1J7wwRnmtZ1", "Proxy-Authorization", "alice"})
    EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
}

}  // namespace
