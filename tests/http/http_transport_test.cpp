// The HTTP transport against the loopback test server: request bytes,
// redirects, TLS checks, early ends of a body, time-outs, aborts from
// another thread, back-pressure and the proxy's demand for credentials.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "http_test_env.h"
#include "http_test_server.h"
#include "platform/http_transport.h"
#include "platform/proxy_prompt.h"

using namespace dl::platform;
using namespace http_test;

namespace {

// Each test constructs its own HttpEnvironment before its body runs, so proxy variables are unset
// and the test CA is added for that test; the environment's destructor clears the extra CA file
// again.
class TransportTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: request first, then connection, then session. Tests
  // that reset session early (ClosingTheSession…) still hold the request and use it afterwards.
  struct Open {
    std::unique_ptr<HttpTransportSession> session;
    std::unique_ptr<HttpTransportConnection> connection;
    std::unique_ptr<HttpTransportRequest> request;
  };

  // Opens the request without sending it, so a test can add headers first. kInetFlagSecure is
  // passed only when the server is https, and the receive timeout defaults to 10000 ms.
  Open open(const HttpTestServer& server, const std::string& path, uint32_t timeout_ms = 10000) {
    Open o;
    o.session = default_http_transport().open_session("TestAgent/1.0");
    o.connection = o.session->connect("127.0.0.1", server.port());
    o.connection->set_receive_timeout(timeout_ms);
    o.request = o.connection->open_request("GET", path, server.https() ? kInetFlagSecure : 0);
    return o;
  }

  // Reads the body to its end; false with the error on a failed read.
  static bool read_all(HttpTransportRequest& request, std::string* body, uint32_t* error) {
    char buffer[16384];
    for (;;) {
      uint32_t n = 0;
      // The error is taken from inet_last_error right after the failed read, before any other
      // transport call can replace it. body keeps every byte read before the failure, which the
      // early-end tests compare against the payload.
      if (!request.read(buffer, sizeof buffer, &n)) {
        *error = inet_last_error();
        return false;
      }
      // A successful read of zero bytes is the end of the body.
      if (n == 0) return true;
      body->append(buffer, n);
    }
  }

  // Uses EXPECT, not ASSERT, so a failed query records the failure and returns 0, which then also
  // fails the caller's status comparison.
  static uint32_t status_of(HttpTransportRequest& request) {
    uint32_t code = 0;
    EXPECT_TRUE(request.query_status_code(&code));
    return code;
  }

  // Protected so ProxyTest can point the environment at its proxy.
  HttpEnvironment env_;
};

TEST_F(TransportTest, SendsOneGetWithTheGivenHeadersAndReadsTheBody) {
  HttpTestServer server;
  server.set_scenario("/file.bin", "size=100000");
  Open o = open(server, "/file.bin?a=1&b=2");
  ASSERT_TRUE(o.request->add_headers("Range:bytes=5-\r\n", kInetAddHeaderAdd | kInetAddHeaderReplace));
  ASSERT_TRUE(o.request->send());
  // A Range from offset 5 of the 100000-byte payload gives 206 and the 99995 bytes from index 5
  // on.
  EXPECT_EQ(206u, status_of(*o.request));
  std::string body;
  uint32_t error = 0;
  ASSERT_TRUE(read_all(*o.request, &body, &error));
  EXPECT_EQ(pattern_payload(100000).substr(5), body);

  auto requests = server.requests();
  ASSERT_EQ(1u, requests.size());
  const std::string& raw = requests[0].raw;
  // A find result of 0 means the request line comes first, with the query string kept.
  EXPECT_EQ(0u, raw.find("GET /file.bin?a=1&b=2 HTTP/1.1\r\n")) << raw;
  EXPECT_NE(std::string::npos, raw.find("\r\nUser-Agent: TestAgent/1.0\r\n")) << raw;
  EXPECT_NE(std::string::npos, raw.find("\r\nRange: bytes=5-\r\n")) << raw;
  EXPECT_EQ(std::string::npos, raw.find("Accept-Encoding")) << raw;
}

TEST_F(TransportTest, HeaderQueryReportsTheSizeItNeeds) {
  HttpTestServer server;
  server.set_scenario("/f", "body=hello");
  Open o = open(server, "/f");
  ASSERT_TRUE(o.request->send());
  uint32_t length = 0;
  // With no buffer the call fails with kInetInsufficientBuffer and reports the size it needs: for
  // "hello" the length is "5", one character plus its terminator, so 2.
  EXPECT_FALSE(o.request->query_header("Content-Length", nullptr, &length));
  EXPECT_EQ(kInetInsufficientBuffer, inet_last_error());
  EXPECT_EQ(2u, length);  // "5" and its terminator
  char buffer[2];
  // The lower-case name still finds the header, and on success length becomes 1, the value's
  // length without the terminator.
  ASSERT_TRUE(o.request->query_header("content-length", buffer, &length));
  EXPECT_STREQ("5", buffer);
  EXPECT_EQ(1u, length);
  // Reset because the previous call overwrote length with 1.
  length = sizeof buffer;
  EXPECT_FALSE(o.request->query_header("ETag", buffer, &length));
  EXPECT_EQ(kInetHeaderNotFound, inet_last_error());
}

TEST_F(TransportTest, RedirectsAreFollowedWithTheRangeKept) {
  HttpTestServer server;
  server.set_scenario("/old", "status=302 location=/new body=moved");
  server.set_scenario("/new", "body=0123456789");
  Open o = open(server, "/old");
  // The header has no trailing CRLF here, unlike the first test.
  ASSERT_TRUE(o.request->add_headers("Range:bytes=4-", kInetAddHeaderAdd | kInetAddHeaderReplace));
  ASSERT_TRUE(o.request->send());
  // The 302 is followed inside send; the 206 is the answer of /new, and bytes from offset 4 of
  // "0123456789" are "456789".
  EXPECT_EQ(206u, status_of(*o.request));
  std::string body;
  uint32_t error = 0;
  ASSERT_TRUE(read_all(*o.request, &body, &error));
  EXPECT_EQ("456789", body);
  auto requests = server.requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("/new", requests[1].path);
  EXPECT_EQ("bytes=4-", requests[1].header("Range"));
}

// /loop redirects to itself, so send can only stop by giving up, with kInetRedirectFailed.
TEST_F(TransportTest, EndlessRedirectsFail) {
  HttpTestServer server;
  server.set_scenario("/loop", "status=301 location=/loop");
  Open o = open(server, "/loop");
  EXPECT_FALSE(o.request->send());
  EXPECT_EQ(kInetRedirectFailed, inet_last_error());
}

TEST_F(TransportTest, TlsChecksTheAuthorityAndTheHostName) {
  struct Case {
    TestCert cert;
    bool add_test_ca;
    // Zero means the case must succeed, any other value is the error send must report.
    uint32_t error;  // 0: succeeds
  } cases[] = {
      {TestCert::kGood, true, 0},
      {TestCert::kGood, false, kInetInvalidCa},
      {TestCert::kUnknownCa, true, kInetInvalidCa},
      {TestCert::kWrongHost, true, kInetSecCertCnInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cert));
    // Overrides, per case, the extra CA file the environment set; the environment's destructor
    // clears it at the end.
    set_additional_ca_file(c.add_test_ca ? shared_pki().ca_file() : std::string());
    HttpTestServer server(shared_pki(), c.cert);
    server.set_scenario("/secure", "body=secret");
    Open o = open(server, "/secure");
    bool sent = o.request->send();
    if (c.error == 0) {
      ASSERT_TRUE(sent) << inet_last_error();
      std::string body;
      uint32_t error = 0;
      ASSERT_TRUE(read_all(*o.request, &body, &error));
      EXPECT_EQ("secret", body);
    } else {
      EXPECT_FALSE(sent);
      EXPECT_EQ(c.error, inet_last_error());
      // A failed check stops the exchange before any request reaches the server.
      EXPECT_EQ(0u, server.request_count());
    }
  }
}

TEST_F(TransportTest, HttpsNeverRedirectsToHttp) {
  HttpTestServer plain;
  plain.set_scenario("/x", "body=plain");
  HttpTestServer secure(shared_pki(), TestCert::kGood);
  // The Location is the absolute http URL of the plain server.
  secure.set_scenario("/down", Scenario::parse("status=302 location=" + plain.url("/x")));
  Open o = open(secure, "/down");
  EXPECT_FALSE(o.request->send());
  EXPECT_EQ(kInetHttpsToHttpOnRedirect, inet_last_error());
  // The refusal comes before the plain server is contacted.
  EXPECT_EQ(0u, plain.request_count());
}

// The server in the inner block is destroyed at its end, so port belongs to a server that is gone.
TEST_F(TransportTest, ConnectFailureShowsWhenTheRequestIsSent) {
  uint16_t port;
  {
    HttpTestServer gone;
    port = gone.port();
  }
  auto session = default_http_transport().open_session("UA");
  auto connection = session->connect("127.0.0.1", port);
  // Neither connect nor open_request reports the failure; it appears only at send, as
  // kInetCannotConnect.
  ASSERT_NE(nullptr, connection);
  auto request = connection->open_request("GET", "/", 0);
  ASSERT_NE(nullptr, request);
  EXPECT_FALSE(request->send());
  EXPECT_EQ(kInetCannotConnect, inet_last_error());
}

TEST_F(TransportTest, ABodyThatEndsEarlyIsAFailureNeverAnEnd) {
  struct Case {
    const char* knobs;
    bool https;
  } cases[] = {
      {"size=50000 truncate=20000", false},          // shorter than Content-Length
      {"size=50000 chunked truncate=20000", false},  // chunked without its last chunk
      {"size=50000 nolength drop=20000", false},     // reset on a body without length
      {"size=50000 nolength abrupt", true},          // TLS close without notify
  };
  // One server per case, reused for both read styles below.
  for (const Case& c : cases) {
    std::unique_ptr<HttpTestServer> server =
        c.https ? std::make_unique<HttpTestServer>(shared_pki(), TestCert::kGood)
                : std::make_unique<HttpTestServer>();
    server->set_scenario("/f", c.knobs);
    for (bool pushed : {false, true}) {  // reads, or read_body
      SCOPED_TRACE(testing::Message() << c.knobs << (pushed ? ", read_body" : ", reads"));
      Open o = open(*server, "/f");
      ASSERT_TRUE(o.request->send());
      std::string body;
      uint32_t error = 0;
      if (pushed) {
        // read_body must also return false, and the error is taken straight after it.
        EXPECT_FALSE(o.request->read_body(16384, [&](const char* data, uint32_t n) { body.append(data, n); }));
        error = inet_last_error();
      } else {
        EXPECT_FALSE(read_all(*o.request, &body, &error));
      }
      EXPECT_TRUE(is_inet_transport_error(error)) << error;
      // Whatever bytes arrived before the failure must equal pattern_payload of their count.
      EXPECT_EQ(pattern_payload(body.size()), body);
    }
  }
}

// A Content-Length that is not wholly a number frames no body: libcurl
// would end it at the number's leading digits ("20000x") or refuse it
// ("abc"); the transport refuses every one of them the same way.
TEST_F(TransportTest, AContentLengthThatIsNotWhollyANumberIsRefused) {
  // Each value has a non-digit part, is only letters, is negative or is hex notation.
  const char* const lengths[] = {"20000x", "12abc", "abc", "-5", "0x10"};
  HttpTestServer server;
  for (const char* length : lengths) {
    SCOPED_TRACE(length);
    // nolength stops the server's own length header; header= sends the value under test instead.
    server.set_scenario("/f", std::string("size=40000 nolength header=Content-Length:") + length);
    Open o = open(server, "/f");
    EXPECT_FALSE(o.request->send());
    EXPECT_EQ(kInetInvalidServerResponse, inet_last_error());
  }
  // The same server with a well-formed length succeeds, so the refusals above come from the value
  // alone.
  server.set_scenario("/f", "size=40000 nolength header=Content-Length:40000");
  Open o = open(server, "/f");
  ASSERT_TRUE(o.request->send());
  std::string body;
  uint32_t error = 0;
  EXPECT_TRUE(read_all(*o.request, &body, &error)) << error;
  EXPECT_EQ(pattern_payload(40000), body);
}

TEST_F(TransportTest, CompleteBodiesWithoutLengthOrChunkedEndCleanly) {
  // Both framings over http and https must read to the end with read_all returning true.
  for (bool https : {false, true}) {
    for (const char* knobs : {"size=70000 nolength", "size=70000 chunked"}) {
      SCOPED_TRACE(std::string(knobs) + (https ? " https" : " http"));
      std::unique_ptr<HttpTestServer> server =
          https ? std::make_unique<HttpTestServer>(shared_pki(), TestCert::kGood)
                : std::make_unique<HttpTestServer>();
      server->set_scenario("/f", knobs);
      Open o = open(*server, "/f");
      ASSERT_TRUE(o.request->send());
      std::string body;
      uint32_t error = 0;
      ASSERT_TRUE(read_all(*o.request, &body, &error)) << error;
      EXPECT_EQ(pattern_payload(70000), body);
    }
  }
}

TEST_F(TransportTest, AStallOutlastingTheReceiveTimeoutIsATimeout) {
  HttpTestServer server;
  server.set_scenario("/f", "size=10000 stall=1000");
  // A 300 ms receive timeout against a 1000 stall, so the stall outlasts the timeout.
  Open o = open(server, "/f", 300);
  ASSERT_TRUE(o.request->send());
  std::string body;
  uint32_t error = 0;
  EXPECT_FALSE(read_all(*o.request, &body, &error));
  EXPECT_EQ(kInetTimeout, error);
  // The 1000 bytes sent before the stall are kept in body.
  EXPECT_EQ(1000u, body.size());
}

TEST_F(TransportTest, ClosingTheSessionFromAnotherThreadEndsABlockedCall) {
  HttpTestServer server;
  server.set_scenario("/body", "size=10000 stall=100");
  // On /body the worker blocks in a read after the headers; on /head it blocks in send waiting for
  // headers.
  server.set_scenario("/head", "stallheaders");
  for (const char* path : {"/body", "/head"}) {
    SCOPED_TRACE(path);
    // The 60000 ms timeout means only closing the session can end the blocked call within
    // kPromptBoundMs.
    Open o = open(server, path, 60000);
    bool body_phase = std::string(path) == "/body";
    if (body_phase) {
      ASSERT_TRUE(o.request->send());
    }
    std::atomic<bool> ended{false};
    uint32_t error = 0;
    std::thread worker([&] {
      std::string body;
      bool ok = body_phase ? read_all(*o.request, &body, &error) : o.request->send();
      if (!body_phase && !ok) error = inet_last_error();
      ended = true;
    });
    // Waits for the server to see the request, then lets the worker settle into its blocked call
    // and checks it has not ended.
    ASSERT_TRUE(server.wait_for_requests(1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ended.load());
    Stopwatch watch;
    o.session.reset();  // from this thread, while the worker waits
    worker.join();
    EXPECT_LT(watch.ms(), kPromptBoundMs);
    // A blocked read ends with kInetInvalidHandle, a blocked send with kInetOperationCancelled.
    EXPECT_EQ(body_phase ? kInetInvalidHandle : kInetOperationCancelled, error);
    uint32_t n = 0;
    char byte;
    // After its session is closed the request refuses further reads.
    EXPECT_FALSE(o.request->read(&byte, 1, &n));
    // Cleared so the next path's wait_for_requests(1) counts only its own request.
    server.clear_requests();
  }
}

// How a test reads the body: copies into its buffer, views of the held
// bytes, or the two in turn.
enum class ReadMode { kCopy, kView, kMixed };

// One read of at most size bytes in the given mode, appended to body.
// *n is the count read (0: the end).
bool ReadOnce(HttpTransportRequest& request, ReadMode mode, int i, std::vector<char>& buffer, std::string& body,
              uint32_t* n) {
  // kMixed views on odd reads and copies on even ones, so i=0 copies and i=1 views.
  const bool view = mode == ReadMode::kView || (mode == ReadMode::kMixed && i % 2 == 1);
  const uint32_t size = static_cast<uint32_t>(buffer.size());
  if (!view) {
    if (!request.read(buffer.data(), size, n)) return false;
    body.append(buffer.data(), *n);
    // Appends first, then a count larger than the buffer turns into a failure the caller's ASSERT
    // catches.
    return *n <= size;
  }
  const char* data = nullptr;
  if (!request.read_view(size, &data, n)) return false;
  // A non-zero count with no data pointer is treated as a failed read.
  if (*n > 0 && data == nullptr) return false;
  body.append(data, *n);
  return *n <= size;
}

// Copies or views throughout; or views until the held bytes have paused
// the transfer, then read_body, which resumes it, for the rest.
TEST_F(TransportTest, ASlowReaderPausesTheTransferAndLosesNothing) {
  HttpTestServer server;
  // 6 MiB, 6291456 bytes.
  const uint64_t size = 6 * 1024 * 1024;
  server.set_scenario("/big", Scenario::parse("size=" + std::to_string(size)));
  for (int pass = 0; pass < 3; ++pass) {
    // Pass 0 copies; passes 1 and 2 view, and pass 2 switches to large views and read_body at
    // i=11.
    const ReadMode mode = pass == 0 ? ReadMode::kCopy : ReadMode::kView;
    SCOPED_TRACE(pass);
    Open o = open(server, "/big");
    ASSERT_TRUE(o.request->send());
    std::string body;
    std::vector<char> buffer(16384);
    for (int i = 0;; ++i) {
      if (pass == 2 && i == 11) {
        // Views larger than what may be held: the first takes the held
        // bytes, the second runs the transfer on the filled socket until
        // it pauses; read_body then resumes it with nothing held.
        std::vector<char> large(4 * 1024 * 1024);
        uint32_t n = 0;
        // First large view: the held bytes.
        ASSERT_TRUE(ReadOnce(*o.request, mode, i, large, body, &n));
        // Second large view: runs the transfer on the filled socket until it pauses again.
        ASSERT_TRUE(ReadOnce(*o.request, mode, i, large, body, &n));
        // read_body must resume the paused transfer and deliver the rest.
        ASSERT_TRUE(o.request->read_body(16384, [&](const char* data, uint32_t k) { body.append(data, k); }));
        break;
      }
      uint32_t n = 0;
      ASSERT_TRUE(ReadOnce(*o.request, mode, i, buffer, body, &n));
      if (n == 0) break;
      // After the eleventh read the reader waits 200 ms so the transfer fills what may be held and
      // pauses.
      if (i == 10) std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it fill up
    }
    EXPECT_EQ(size, body.size());
    // Compared with == so a mismatch does not print two multi-megabyte strings.
    EXPECT_TRUE(body == pattern_payload(size));
  }
}

TEST_F(TransportTest, ReadsOfAnySizeGetTheBodyWhole) {
  HttpTestServer server;
  // 1536 KiB plus 3 bytes, 1572867 bytes, so no read size divides it evenly.
  const uint64_t size = 1536 * 1024 + 3;
  server.set_scenario("/file", Scenario::parse("size=" + std::to_string(size)));
  // Smaller than a delivery (the rest is held), odd, and larger than one;
  // copies, views of the held bytes, and the two in turn.
  for (ReadMode mode : {ReadMode::kCopy, ReadMode::kView, ReadMode::kMixed}) {
    // 4093 is odd and 700000 is larger than one delivery, so reads split deliveries in all three
    // ways.
    for (uint32_t read_size : {1000u, 4093u, 700000u}) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << ", reads of " << read_size);
      Open o = open(server, "/file");
      ASSERT_TRUE(o.request->send());
      std::string body;
      std::vector<char> buffer(read_size);
      for (int i = 0;; ++i) {
        uint32_t n = 0;
        ASSERT_TRUE(ReadOnce(*o.request, mode, i, buffer, body, &n));
        if (n == 0) break;
      }
      EXPECT_EQ(size, body.size());
      EXPECT_TRUE(body == pattern_payload(size));
    }
  }
}

// read_body hands the body over in order, in pieces of 1 to the size asked,
// whatever the framing: from the start, after a first read that left part
// of a delivery held (a copy or a view of a kilobyte), and after one of
// more than a delivery.
TEST_F(TransportTest, ReadBodyHandsTheWholeBodyInPiecesOfAtMostTheSize) {
  // first gives the size of a read before read_body; mode says whether that read copies or views.
  struct Row {
    uint32_t piece;
    uint32_t first;  // the size of a read before read_body (0: none)
    ReadMode mode;   // of that read
  } rows[] = {
      {16384, 0, ReadMode::kCopy},
      {1000, 1000, ReadMode::kCopy},
      {16384, 1000, ReadMode::kView},
      {200000, 1000, ReadMode::kView},
      {16384, 700000, ReadMode::kCopy},
  };
  HttpTestServer server;
  const uint64_t size = 1536 * 1024 + 3;
  const std::string payload = pattern_payload(size);
  // The empty framing sends a Content-Length; the others send chunked or an unframed body that
  // ends at close.
  for (const char* framing : {"", " chunked", " nolength"}) {
    server.set_scenario("/file", Scenario::parse("size=" + std::to_string(size) + framing));
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << "framing '" << framing << "', pieces of " << row.piece << ", first read "
                                      << row.first << " mode " << static_cast<int>(row.mode));
      Open o = open(server, "/file");
      ASSERT_TRUE(o.request->send());
      std::string body;
      if (row.first > 0) {
        std::vector<char> buffer(row.first);
        uint32_t n = 0;
        ASSERT_TRUE(ReadOnce(*o.request, row.mode, 0, buffer, body, &n));
        // The first read must deliver something so read_body starts mid-delivery.
        ASSERT_GT(n, 0u);
      }
      bool sizes_ok = true;
      ASSERT_TRUE(o.request->read_body(row.piece, [&](const char* data, uint32_t n) {
        // Each piece must be between 1 and row.piece bytes.
        sizes_ok = sizes_ok && n >= 1 && n <= row.piece;
        body.append(data, n);
      })) << inet_last_error();
      EXPECT_TRUE(sizes_ok);
      EXPECT_EQ(size, body.size());
      EXPECT_TRUE(body == payload);
      // At the end of the body another read finds the end again.
      uint32_t n = 1;
      char byte;
      EXPECT_TRUE(o.request->read(&byte, 1, &n));
      EXPECT_EQ(0u, n);
    }
  }
  Open o = open(server, "/file");
  ASSERT_TRUE(o.request->send());
  // A piece size of 0 is refused with kInetInvalidParameter.
  EXPECT_FALSE(o.request->read_body(0, [](const char*, uint32_t) {}));
  EXPECT_EQ(kInetInvalidParameter, inet_last_error());
}

// The sink throws on a piece (the first, or one further inside or past
// the first delivery): read_body passes the exception on, and the
// bytes after that piece are the next ones read: none lost, none twice.
TEST_F(TransportTest, AnExceptionFromTheSinkLosesNoByte) {
  // A local type, so EXPECT_THROW matches only the sink's throw.
  struct Stop {};
  HttpTestServer server;
  const uint64_t size = 600 * 1024;
  const std::string payload = pattern_payload(size);
  server.set_scenario("/file", Scenario::parse("size=" + std::to_string(size)));
  for (uint32_t piece : {1000u, 16384u}) {
    // With pieces of 16384, piece 32 ends at 512 KiB, still inside the 600 KiB body.
    for (int throw_at : {1, 3, 32}) {
      SCOPED_TRACE(testing::Message() << "pieces of " << piece << ", throw on piece " << throw_at);
      Open o = open(server, "/file");
      ASSERT_TRUE(o.request->send());
      std::string body;
      int pieces = 0;
      EXPECT_THROW(o.request->read_body(piece,
                                        [&](const char* data, uint32_t n) {
                                          body.append(data, n);
                                          // The piece is appended before the throw, so it counts
                                          // as delivered and must not come again.
                                          if (++pieces == throw_at) throw Stop{};
                                        }),
                   Stop);
      // read_body calls the sink no more after the throw.
      EXPECT_EQ(throw_at, pieces);
      // Then a copy, then the rest through the sink again.
      char buffer[777];
      uint32_t n = 0;
      // A copy of 777 bytes must resume at the byte right after the thrown piece.
      ASSERT_TRUE(o.request->read(buffer, sizeof buffer, &n));
      body.append(buffer, n);
      ASSERT_TRUE(o.request->read_body(piece, [&](const char* data, uint32_t k) { body.append(data, k); }));
      EXPECT_EQ(size, body.size());
      EXPECT_TRUE(body == payload);
    }
  }
}

class ScriptedPrompt : public ProxyCredentialPrompt {
 public:
  enum class Mode { kGive, kDecline, kWaitForCancel };
  explicit ScriptedPrompt(Mode mode) : mode_(mode) {}
  bool ask(const ProxyChallenge& challenge, const ProxyPromptCancel& cancel,
           ProxyCredentials* credentials) override {
    // realm is a plain string; the tests read it only after the prompt call has returned on the
    // same thread.
    realm = challenge.realm;
    ++calls;
    if (mode_ == Mode::kDecline) return false;
    if (mode_ == Mode::kWaitForCancel) {
      asking = true;
      // Polls the cancel every 50 ms until it reports a cancel.
      while (!cancel.wait_for_cancel(50)) {
      }
      return true;  // too late: the transport must not use these
    }
    credentials->user = "alice";
    credentials->password = "s3cret";
    return true;
  }
  // calls and asking are atomic because other threads read them while ask runs.
  std::atomic<int> calls{0};
  std::atomic<bool> asking{false};
  std::string realm;

 private:
  Mode mode_;
};

class ProxyTest : public TransportTest {
 protected:
  void SetUp() override {
    // SetUp runs after the fixture's constructor, so env_ already exists when use_proxy sets
    // http_proxy.
    proxy_.require_proxy_credentials("alice", "s3cret");
    proxy_.set_scenario("/file", "body=payload");
    env_.use_proxy(proxy_.port());
  }
  // Clears the process-wide prompt so it does not carry into later tests.
  void TearDown() override { set_proxy_credential_prompt(nullptr); }

  Open open_via_proxy() {
    Open o;
    o.session = default_http_transport().open_session("UA");
    o.connection = o.session->connect("127.0.0.1", 9);
    o.request = o.connection->open_request("GET", "/file", 0);
    return o;
  }

  HttpTestServer proxy_;
};

TEST_F(ProxyTest, CredentialsFromThePromptServeTheNextRequest) {
  auto prompt = std::make_shared<ScriptedPrompt>(ScriptedPrompt::Mode::kGive);
  set_proxy_credential_prompt(prompt);
  Open o = open_via_proxy();
  ASSERT_TRUE(o.request->send());
  ASSERT_EQ(407u, status_of(*o.request));
  // Asking the prompt after the 407 returns kInetPromptRetry, and the prompt saw the proxy's
  // realm.
  EXPECT_EQ(kInetPromptRetry, o.request->proxy_authentication_prompt());
  EXPECT_EQ("Test Proxy", prompt->realm);

  // A new request on the same connection carries the credentials the prompt gave.
  auto again = o.connection->open_request("GET", "/file", 0);
  ASSERT_TRUE(again->send());
  EXPECT_EQ(200u, status_of(*again));
  auto requests = proxy_.requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("http://127.0.0.1:9/file", requests[0].target);
  EXPECT_FALSE(requests[0].has_header("Proxy-Authorization"));
  // The Basic header built from the prompt's user and password.
  EXPECT_EQ("Basic YWxpY2U6czNjcmV0", requests[1].header("Proxy-Authorization"));
}

TEST_F(ProxyTest, WithoutAPromptTheDemandIsDeclined) {
  Open o = open_via_proxy();
  ASSERT_TRUE(o.request->send());
  ASSERT_EQ(407u, status_of(*o.request));
  // With no prompt installed here the demand is cancelled; a declining prompt gives the same
  // result.
  EXPECT_EQ(kInetPromptCancelled, o.request->proxy_authentication_prompt());
  set_proxy_credential_prompt(std::make_shared<ScriptedPrompt>(ScriptedPrompt::Mode::kDecline));
  EXPECT_EQ(kInetPromptCancelled, o.request->proxy_authentication_prompt());
}

TEST_F(ProxyTest, ClosingTheSessionCancelsAnOpenPrompt) {
  auto prompt = std::make_shared<ScriptedPrompt>(ScriptedPrompt::Mode::kWaitForCancel);
  set_proxy_credential_prompt(prompt);
  Open o = open_via_proxy();
  ASSERT_TRUE(o.request->send());
  uint32_t result = 0;
  std::thread worker([&] { result = o.request->proxy_authentication_prompt(); });
  while (!prompt->asking.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Stopwatch watch;
  o.session.reset();
  worker.join();
  EXPECT_LT(watch.ms(), kPromptBoundMs);
  // ask returns true after the cancel, but the transport still reports a cancel.
  EXPECT_EQ(kInetPromptCancelled, result);
}

}  // namespace
