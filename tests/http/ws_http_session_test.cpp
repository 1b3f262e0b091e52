// The session's request, status map, content-type check, TLS choice, proxy
// authentication and logs against the loopback server, and the failures
// only a scripted transport can produce.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fake_transport.h"
#include "http_test_server.h"
#include "session_fixture.h"
#include "wshttp/ws_ie_version.h"

using namespace http_test;

namespace {

// The first AddUserAgentInfo call passes an empty string and leaves no trace in the expected
// header, which holds the library's own name and version, then the one non-empty info string, each
// closed by ';'.
TEST_F(SessionTest, SendsOneGetWithTheLibrarysUserAgent) {
  HttpTestServer server;
  server.set_scenario("/report", "body=OK type=text/plain");
  WsHttpSession session;
  session.AddUserAgentInfo("");
  session.AddUserAgentInfo("Corvane Update 2.0");
  WsString response;
  // The query begins with '?&' and must reach the server unchanged, as the request-line check
  // below shows.
  ASSERT_EQ(0, submit(session, server.url("/report?&dest=x&status=success"), &response));
  EXPECT_EQ("OK", response);
  auto requests = server.requests();
  ASSERT_EQ(1u, requests.size());
  // find returning 0 means the raw request starts with exactly this request line, so nothing is
  // sent ahead of it.
  EXPECT_EQ(0u, requests[0].raw.find("GET /report?&dest=x&status=success HTTP/1.1\r\n"));
  EXPECT_EQ("KvWebServiceClient (kvwshttp 3.1.0;Corvane Update 2.0;)", requests[0].header("User-Agent"));
  // A fresh session holds no bytes, so it asks for no range.
  EXPECT_FALSE(requests[0].has_header("Range"));
  EXPECT_EQ(WsStatusComplete, progress_of(session).sessionStatus);
}

// Each row sends one GET to a server answering with that status. Success ends the session as
// complete, and any error leaves it closed. 206 counts as success even though no Range was sent.
// Codes that are not given their own error, such as 201, 301 or 599, fall to WsErrorHttpStatus.
TEST_F(SessionTest, HttpStatusesMapToTheirStatus) {
  struct Row {
    int http;
    int32_t expected;
  } rows[] = {
      {200, 0},                       {206, 0},  // accepted on an unranged request too
      {300, WsErrorServer},           {500, WsErrorServer},
      {400, WsErrorBadRequest},       {405, WsErrorBadRequest},       {505, WsErrorBadRequest},
      {401, WsErrorRequestRefused},   {403, WsErrorRequestRefused},   {410, WsErrorRequestRefused},
      {502, WsErrorRequestRefused},   {503, WsErrorRequestRefused},   {504, WsErrorRequestRefused},
      {404, WsErrorNotFound},         {408, WsErrorSendFailed},
      {201, WsErrorHttpStatus},       {204, WsErrorHttpStatus},       {301, WsErrorHttpStatus},
      {402, WsErrorHttpStatus},       {416, WsErrorHttpStatus},       {501, WsErrorHttpStatus},
      {506, WsErrorHttpStatus},       {599, WsErrorHttpStatus},
  };
  // One server serves every row. Each row replaces the /s scenario and uses a new session, so no
  // state carries over from one status to the next.
  HttpTestServer server;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.http);
    server.set_scenario("/s", Scenario::parse("status=" + std::to_string(row.http) + " body=x"));
    WsHttpSession session;
    EXPECT_EQ(row.expected, submit(session, server.url("/s")));
    EXPECT_EQ(row.expected == 0 ? WsStatusComplete : WsStatusSessionClosed,
              progress_of(session).sessionStatus);
  }
}

// Only a session that streams to a file checks the content type. The rows show that the check is
// case-sensitive ('TEXT/HTML' passes), is not limited to the start of the type
// ('application/x-text/plain' fails) and refuses an empty type. The same text/html answer passes
// when it is kept in memory.
TEST_F(SessionTest, StreamingRefusesTextAndMissingContentTypes) {
  struct Row {
    const char* type;
    bool streaming;
    int32_t expected;
  } rows[] = {
      {"application/octet-stream", true, 0},
      {"TEXT/HTML", true, 0},
      {"text/html", true, WsErrorContentType},
      {"application/x-text/plain", true, WsErrorContentType},
      {"", true, WsErrorContentType},
      {"text/html", false, 0},
  };
  HttpTestServer server;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + (row.streaming ? " streaming" : ""));
    Scenario s = Scenario::parse("body=payload");
    s.content_type = row.type;
    server.set_scenario("/t", s);
    // Removing the target keeps a file written by an earlier row from being seen by this one.
    std::filesystem::remove(target());
    WsHttpSession session;
    if (row.streaming) session.SetStreamToFile(true, target());
    EXPECT_EQ(row.expected, submit(session, server.url("/t")));
  }
}

TEST_F(SessionTest, TlsFollowsTheSchemeAlone) {
  HttpTestServer plain;
  plain.set_scenario("/f", "body=plain");
  HttpTestServer secure(shared_pki(), TestCert::kGood);
  secure.set_scenario("/f", "body=secure");
  struct Row {
    std::string url;
    int32_t expected;
    const char* body;
  } rows[] = {
      {"HTTPS://127.0.0.1:" + std::to_string(secure.port()) + "/f", 0, "secure"},
      {plain.url("/f?next=https://elsewhere/"), 0, "plain"},
      {"http://127.0.0.1:" + std::to_string(secure.port()) + "/f", WsErrorSendFailed, ""},
      {"https://127.0.0.1:" + std::to_string(plain.port()) + "/f", WsErrorSendFailed, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    WsHttpSession session;
    WsString response;
    EXPECT_EQ(row.expected, submit(session, row.url, &response));
    EXPECT_EQ(row.body, response);
  }
}

// A certificate from an unknown authority, a certificate for another host, and a redirect from
// https to plain http each fail the send.
TEST_F(SessionTest, UntrustedOrWrongCertificatesAndDowngradesFailTheSend) {
  HttpTestServer unknown(shared_pki(), TestCert::kUnknownCa);
  HttpTestServer wrong_host(shared_pki(), TestCert::kWrongHost);
  HttpTestServer plain;
  HttpTestServer secure(shared_pki(), TestCert::kGood);
  secure.set_scenario("/down", Scenario::parse("status=302 location=" + plain.url("/x")));
  for (const std::string& url : {unknown.url("/f"), wrong_host.url("/f"), secure.url("/down")}) {
    SCOPED_TRACE(url);
    WsHttpSession session;
    EXPECT_EQ(WsErrorSendFailed, submit(session, url));
  }
  // The plain server sees no request, so the downgrade redirect was refused and not followed.
  EXPECT_EQ(0u, plain.request_count());
}

// The server lives only in the inner block, so its port is already closed when the session
// connects and the connection is refused.
TEST_F(SessionTest, ARefusedConnectionShowsAsASendFailure) {
  uint16_t port;
  {
    HttpTestServer gone;
    port = gone.port();
  }
  WsHttpSession session;
  EXPECT_EQ(WsErrorSendFailed, submit(session, "http://127.0.0.1:" + std::to_string(port) + "/f"));
}

TEST_F(SessionTest, MalformedUrlsDoNotCrack) {
  WsHttpSession session;
  // An unsupported scheme is refused before any connection is made, and the session ends closed.
  EXPECT_EQ(WsErrorInvalidUrl, submit(session, "ftp://example.com/file"));
  EXPECT_EQ(WsStatusSessionClosed, progress_of(session).sessionStatus);
  // A space in the host makes CrackUrl fail; this call passes null for every output.
  EXPECT_FALSE(WsHttpSession::CrackUrl("http://h /x", nullptr, nullptr, nullptr));
  WsString host, path;
  uint16_t port = 0;
  // For https with no port, CrackUrl gives 443, keeps the host's case and returns the query as
  // part of the path.
  ASSERT_TRUE(WsHttpSession::CrackUrl("https://Host.example/a?b=c", &host, &path, &port));
  EXPECT_EQ("Host.example", host);
  EXPECT_EQ("/a?b=c", path);
  EXPECT_EQ(443, port);
}

// With the library log off, the session still writes its own log to webservices.log in the data
// home folder, which the test creates first. Refusing the content type of a 200 answer writes a
// header, a rule of 48 dashes, the status code line and the error text.
TEST_F(SessionTest, SessionLogHoldsStatusCodesAndErrorsWhileTheLibraryLogIsOff) {
  std::string folder = env_.home().data_home() + "/Vantorel";
  std::filesystem::create_directories(folder);
  HttpTestServer server;
  server.set_scenario("/t", "body=page type=text/html");
  {
    // The session is destroyed at the end of this block, before the log is read.
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    EXPECT_EQ(WsErrorContentType, submit(session, server.url("/t")));
  }
  EXPECT_EQ("Connection Information\n" + std::string(48, '-') +
                "\n\tStatus Code: 200\nInvalid content type.\n\n",
            read_file(folder + "/webservices.log"));
}

// ---- proxy ---------------------------------------------------------------------

class SessionProxyTest : public SessionTest {
 protected:
  void SetUp() override {
    proxy_.require_proxy_credentials("alice", "s3cret");
    proxy_.set_scenario("/file.bin", "size=5000");
    env_.use_proxy(proxy_.port());
  }
  // The prompt is process-wide, so clearing it keeps one test's prompt from answering in the next.
  void TearDown() override { dl::platform::set_proxy_credential_prompt(nullptr); }
  HttpTestServer proxy_;
};

// Declined (or no prompt): the proxy's text page is the answer, refused as
// any text answer is, and never written; its length is no file size.
TEST_F(SessionProxyTest, UnresolvedDemandFailsAndKeepsTheProxysPageOut) {
  WsHttpSession session;
  session.SetStreamToFile(true, target());
  EXPECT_EQ(WsErrorContentType, submit(session, "http://127.0.0.1:9/file.bin"));
  EXPECT_FALSE(std::filesystem::exists(target()));
  // Without a prompt the session makes no second attempt, so the proxy sees a single request.
  EXPECT_EQ(1u, proxy_.request_count());
  // The length of the proxy's refusal page is not taken as the file's size.
  EXPECT_EQ(0u, progress_of(session).totalSize);
}

// GivingPrompt supplies the credentials the proxy wants. The first request is answered 407 and the
// second 200 with the file.
TEST_F(SessionProxyTest, CredentialsFromThePromptFetchTheFile) {
  dl::platform::set_proxy_credential_prompt(std::make_shared<GivingPrompt>());
  std::string folder = env_.home().data_home() + "/Vantorel";
  std::filesystem::create_directories(folder);
  {
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    ASSERT_EQ(0, submit(session, "http://127.0.0.1:9/file.bin"));
  }
  // pattern_payload(5000) matches the proxy's size=5000 scenario.
  EXPECT_TRUE(read_file(target()) == pattern_payload(5000));
  ASSERT_EQ(2u, proxy_.request_count());
  std::string log = read_file(folder + "/webservices.log");
  // The log keeps both status codes, in the order they arrived.
  EXPECT_NE(std::string::npos, log.find("\tStatus Code: 407\n\tStatus Code: 200\n")) << log;
  // The password never reaches the log.
  EXPECT_EQ(std::string::npos, log.find("s3cret"));
}

// The first session has no prompt. Its CONNECT is refused with 407, the text page fails the
// content-type check and no file is left. The second session runs with GivingPrompt, and the
// tunnel opens on the second CONNECT.
TEST_F(SessionProxyTest, HttpsThroughAnAuthenticatingTunnel) {
  HttpTestServer origin(shared_pki(), TestCert::kGood);
  origin.set_scenario("/file.bin", "size=70000");
  env_.use_https_proxy(proxy_.port());
  {
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    EXPECT_EQ(WsErrorContentType, submit(session, origin.url("/file.bin")));
    EXPECT_FALSE(std::filesystem::exists(target()));
  }
  dl::platform::set_proxy_credential_prompt(std::make_shared<GivingPrompt>());
  // Clearing the recorded requests makes the counts below cover only the second session.
  proxy_.clear_requests();
  WsHttpSession session;
  session.SetStreamToFile(true, target());
  ASSERT_EQ(0, submit(session, origin.url("/file.bin")));
  EXPECT_TRUE(read_file(target()) == pattern_payload(70000));
  auto requests = proxy_.requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("CONNECT", requests[0].method);
  EXPECT_EQ(407, requests[0].answered);
  // The retried CONNECT carries the Basic credential built from the prompt's answer.
  EXPECT_EQ("Basic YWxpY2U6czNjcmV0", requests[1].header("Proxy-Authorization"));
  // The origin sees only the one request sent through the open tunnel.
  EXPECT_EQ(1u, origin.request_count());
}

// Gives the credentials of its list one per demand, then declines.
class ListPrompt : public dl::platform::ProxyCredentialPrompt {
 public:
  // Keeps the answers, which are handed out in list order.
  explicit ListPrompt(std::vector<dl::platform::ProxyCredentials> answers) : answers_(std::move(answers)) {}
  // The challenge and the cancel arguments are ignored. Once the list is used up, ask returns
  // false, which declines.
  bool ask(const dl::platform::ProxyChallenge&, const dl::platform::ProxyPromptCancel&,
           dl::platform::ProxyCredentials* credentials) override {
    if (asked >= answers_.size()) return false;
    *credentials = answers_[asked++];
    return true;
  }
  // Public so that a test can check how many times the session asked.
  size_t asked = 0;

 private:
  std::vector<dl::platform::ProxyCredentials> answers_;
};

// A wrong password meets the demand again, and the prompt asks again; the
// right one fetches the file, over plain http and through a CONNECT tunnel.
TEST_F(SessionProxyTest, AWrongPasswordAsksAgain) {
  HttpTestServer origin(shared_pki(), TestCert::kGood);
  origin.set_scenario("/file.bin", "size=5000");
  env_.use_https_proxy(proxy_.port());
  // The same two-answer prompt is tried over plain http, where the proxy serves the file, and over
  // https, where the proxy tunnels to the origin set up above.
  for (const std::string& url : {std::string("http://127.0.0.1:9/file.bin"), origin.url("/file.bin")}) {
    SCOPED_TRACE(url);
    std::filesystem::remove(target());
    proxy_.clear_requests();
    // A fresh prompt for each URL starts again at its first, wrong answer.
    auto prompt = std::make_shared<ListPrompt>(
        std::vector<dl::platform::ProxyCredentials>{{"alice", "wrong"}, {"alice", "s3cret"}});
    dl::platform::set_proxy_credential_prompt(prompt);
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    ASSERT_EQ(0, submit(session, url));
    EXPECT_TRUE(read_file(target()) == pattern_payload(5000));
    // Asked twice: once after the bare request's 407 and once after the wrong password's 407.
    EXPECT_EQ(2u, prompt->asked);
    auto requests = proxy_.requests();
    // At least three requests: the bare one, the one with the wrong password and the one with the
    // right password. Requests after those are not checked.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(407, requests[0].answered);
    EXPECT_EQ(407, requests[1].answered);
    EXPECT_EQ("Basic YWxpY2U6czNjcmV0", requests[2].header("Proxy-Authorization"));
  }
}

// ---- scripted transport ------------------------------------------------------------

class ScriptedVersion : public WsIeVersionProvider {
 public:
  ScriptedVersion(bool readable, const char* text) : readable_(readable), text_(text) {}
  // Writes its text into version whatever it returns.
  bool ReadVersion(WsString& version) override {
    version = text_;
    return readable_;
  }

 private:
  bool readable_;
  const char* text_;
};

// SetUp points session_ at the fake transport. session_ is declared after fake_, so it is
// destroyed first and never outlives the transport it uses. TearDown clears the process-wide
// version provider.
class ScriptedSessionTest : public SessionTest {
 protected:
  void SetUp() override { session_.SetTransport(&fake_); }
  void TearDown() override { SetIeVersionProvider(nullptr); }
  FakeTransport fake_;
  WsHttpSession session_;
};

// When the transport cannot open, Submit returns before the session is marked closed, so its
// status stays Submitting.
TEST_F(ScriptedSessionTest, SessionThatDoesNotOpenIsReportedWithoutClosing) {
  fake_.fail_open = true;
  EXPECT_EQ(WsErrorOpenSession, submit(session_, "http://h/f"));
  EXPECT_EQ(WsStatusSubmitting, progress_of(session_).sessionStatus);
}

// A length at or above 0x80000000 needs version 7, and one at or above 0x100000000 needs version
// 8. Versions that cannot be read or parsed count as too old, and the error names the version the
// length needs. Accepted rows still fail as connection errors, because the scripted read aborts
// with no body.
TEST_F(ScriptedSessionTest, SizeLimitsFollowTheStacksVersion) {
  struct Row {
    bool readable;
    const char* version;
    uint64_t length;
    int32_t expected;
  } rows[] = {
      {true, "6.0", 0x7FFFFFFFull, 0},
      {true, "6.0", 0x80000000ull, WsErrorRequiresIe7},
      {true, "7.0", 0x80000000ull, 0},
      {true, "7.0", 0x100000000ull, WsErrorRequiresIe8},
      {true, "8.0.1", 0x100000000ull, 0},
      {true, "abc", 0x80000000ull, WsErrorRequiresIe7},
      {true, "", 0x100000000ull, WsErrorRequiresIe8},
      {false, "", 0x80000000ull, WsErrorRequiresIe7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.version) + " " + std::to_string(row.length));
    ScriptedVersion version(row.readable, row.version);
    SetIeVersionProvider(&version);
    FakeAnswer answer;
    answer.headers.emplace_back("Content-Length", std::to_string(row.length));
    answer.read_error = dl::platform::kInetConnectionAborted;  // no body follows
    fake_.script = {answer};
    int32_t result = submit(session_, "http://h/f");
    EXPECT_EQ(row.expected == 0 ? WsErrorConnection : row.expected, result);
    // totalSize is taken from the header even when the length is refused.
    EXPECT_EQ(row.length, progress_of(session_).totalSize);
    // version is a loop local, so the provider is cleared before version goes out of scope.
    SetIeVersionProvider(nullptr);
  }
}

// The session reads the length as the transport frames the body: wholly
// decimal digits, or the answer is refused; never unknown, never its
// leading digits.
TEST_F(ScriptedSessionTest, ALengthThatIsNotWhollyANumberIsRefused) {
  struct Row {
    const char* length;
    bool unchecked;  // handed over as it came, by a transport that frames nothing by it
  };
  std::vector<Row> rows;
  // Each bad length is tried once through the transport's own check and once handed over
  // unchecked, and both must give the same refusal.
  for (const bool unchecked : {false, true}) {
    for (const char* length : {"2097152x", "12abc", "abc", "-5", "0x10", ""}) rows.push_back({length, unchecked});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.length) + (row.unchecked ? ", unchecked" : ", checked"));
    FakeAnswer answer;
    answer.unchecked_headers = row.unchecked;
    answer.headers.emplace_back("Content-Length", row.length);
    // A 12-byte body is offered, yet not a byte of it may be counted.
    answer.body = "0123456789ab";
    fake_.script = {answer};
    // A new session for each row, pointed at the shared fake, keeps counts from carrying over
    // between rows.
    WsHttpSession session;
    session.SetTransport(&fake_);
    EXPECT_EQ(WsErrorSendFailed, submit(session, "http://h/f"));
    EXPECT_EQ(0u, progress_of(session).bytesReceived);
    EXPECT_NE(WsStatusComplete, progress_of(session).sessionStatus);
  }
}

// The invalid-header send error is reported as needing version 8 under 7.0, and as a plain send
// failure under 8.0.
TEST_F(ScriptedSessionTest, InvalidHeaderSendFailureNeedsIe8) {
  for (const char* version : {"7.0", "8.0"}) {
    SCOPED_TRACE(version);
    ScriptedVersion provider(true, version);
    SetIeVersionProvider(&provider);
    FakeAnswer answer;
    answer.send_error = dl::platform::kInetInvalidHeader;
    fake_.script = {answer};
    EXPECT_EQ(std::string(version) == "7.0" ? WsErrorRequiresIe8 : WsErrorSendFailed,
              submit(session_, "http://h/f"));
  }
}

// Each answer delivers the four bytes of "data" before the scripted read error, so bytesReceived
// is 4 in every row. Errors inside the transport's range fail as connection errors whether or not
// a length is given. The out-of-range row ends the body, which with length 4 is complete and
// succeeds. The last row's error ends the read loop, but 4 of 10 bytes is short, so it fails.
TEST_F(ScriptedSessionTest, ReadFailuresInsideTheTransportRangeAreConnectionErrors) {
  struct Row {
    uint32_t error;
    const char* length;  // null: none
    int32_t expected;
  } rows[] = {
      {12030, nullptr, WsErrorConnection},
      {12002, "4", WsErrorConnection},
      {12175, "4", 0},        // outside the range: the end of the body
      {6, "10", WsErrorConnection},  // ends the loop; the body is short of its length
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    FakeAnswer answer;
    answer.body = "data";
    if (row.length) answer.headers.emplace_back("Content-Length", row.length);
    answer.read_error = row.error;
    fake_.script = {answer};
    WsHttpSession session;
    session.SetTransport(&fake_);
    WsString response;
    EXPECT_EQ(row.expected, submit(session, "http://h/f", &response));
    EXPECT_EQ(4u, progress_of(session).bytesReceived);
  }
}

// The clock advances 100 ms at each read. The 40000-byte body comes in three chunks, so elapsed is
// 300 ms. chunkRate is the last chunk's 7232 bytes over its 100 ms, and averageRate is 40000 bytes
// over 0.3 s.
TEST_F(ScriptedSessionTest, ReceivingTimeAddsUpOverEverySubmit) {
  uint32_t tick = 5000;
  session_.SetTickSource([&tick] { return tick += 100; });
  FakeAnswer answer;
  answer.body = std::string(40000, 'b');  // three chunks
  answer.headers.emplace_back("Content-Length", "40000");
  fake_.script = {answer};
  ASSERT_EQ(0, submit(session_, "http://h/f"));
  WsDownloadProgress p = progress_of(session_);
  EXPECT_EQ(300u, p.elapsedMs);
  EXPECT_EQ(40000u, p.bytesReceived);
  EXPECT_DOUBLE_EQ(7232.0 / 100, p.chunkRate);
  EXPECT_DOUBLE_EQ(40000.0 / 0.3, p.averageRate);
  ASSERT_EQ(0, submit(session_, "http://h/f"));  // the count goes on from the held bytes
  // The second Submit adds its own 300 ms and 40000 bytes to the held figures.
  EXPECT_EQ(600u, progress_of(session_).elapsedMs);
  EXPECT_EQ(80000u, progress_of(session_).bytesReceived);
}

// The target deleted, or replaced by another file, while the body arrives:
// what was written is not at the target path, so the transfer is not
// complete but a target-file error.
TEST_F(ScriptedSessionTest, ATargetDeletedOrReplacedDuringTheDownloadIsATargetFileError) {
  // at_end runs after the whole body has been delivered. The first change removes the target, and
  // the second puts another file in its place. Either way Submit reports WsErrorTargetFile and the
  // session is not complete.
  const std::string path = target();
  const std::function<void()> changes[] = {
      [path] { std::filesystem::remove(path); },
      [path] {
        std::filesystem::remove(path);
        std::ofstream(path) << "another file";
      },
  };
  for (const auto& change : changes) {
    // Clears any file left by the previous change before the next download.
    std::filesystem::remove(path);
    WsHttpSession session;
    session.SetTransport(&fake_);
    session.SetStreamToFile(true, path);
    FakeAnswer answer;
    answer.headers.emplace_back("Content-Length", "5");
    answer.body = "12345";
    answer.at_end = change;
    fake_.script = {answer};
    EXPECT_EQ(WsErrorTargetFile, submit(session, "http://h/f"));
    EXPECT_NE(WsStatusComplete, progress_of(session).sessionStatus);
  }
}

}  // namespace
