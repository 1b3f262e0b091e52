// The session's streaming and resume against the loopback server: every
// case ends with the target file equal to the server's payload, or with
// the failure that the next attempt resumes from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "http_test_server.h"
#include "session_fixture.h"
#include "wshttp/ws_resume_store.h"

using namespace http_test;

namespace {

constexpr uint64_t kSize = 300000;

class ResumeTest : public SessionTest {
 protected:
  void SetUp() override {
    server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\""));
    session_.SetStreamToFile(true, target());
  }
  std::string url() const { return server_.url("/file.bin"); }
  std::string payload() const { return pattern_payload(kSize); }
  void hold(uint64_t bytes) { write_file(target(), pattern_payload(bytes)); }
  // A first attempt of session whose connection drops: the bytes it holds
  // (the validator "v1" and the whole length announced with them).
  uint64_t HoldPartOfTheFile(WsHttpSession& session) {
    session.SetStreamToFile(true, target());
    server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\" drop=100000"));
    EXPECT_EQ(WsErrorConnection, submit(session, url()));
    return progress_of(session).bytesReceived;
  }

  HttpTestServer server_;
  WsHttpSession session_;
};

TEST_F(ResumeTest, FreshDownloadFillsTheFileAndAnswersItsPath) {
  WsString response;
  ASSERT_EQ(0, submit(session_, url(), &response));
  EXPECT_EQ(target(), response);
  EXPECT_TRUE(read_file(target()) == payload());
  WsDownloadProgress p = progress_of(session_);
  EXPECT_EQ(kSize, p.bytesReceived);
  EXPECT_EQ(kSize, p.totalSize);
  EXPECT_EQ(WsStatusComplete, p.sessionStatus);
  ASSERT_EQ(1u, server_.request_count());
  EXPECT_FALSE(server_.requests()[0].has_header("Range"));
  EXPECT_EQ("\"v1\"", session_.GetResumeValidator());
}

// At the start of a run the held bytes are continued only under the
// validator stored with them: the first request then asks for the rest
// (Range and If-Range from the store). Bytes held without one (the store
// could not keep it, or an older version's bytes) are never continued
// under the validator of the answer at hand: that answer is the whole
// file and replaces them, so an older version's first bytes never stay in
// front of the new version's rest.
TEST_F(ResumeTest, AtProgramStartHeldBytesAreContinuedOnlyUnderTheirStoredValidator) {
  struct Row {
    const char* name;
    std::string held;    // the bytes in the file at the start
    bool stored;         // the store holds "v1" and the length for them
    const char* range;   // the first request's Range ("" none)
  } rows[] = {
      {"stored validator", pattern_payload(100000), true, "bytes=100000-"},
      {"no stored validator, same bytes", pattern_payload(100000), false, ""},
      {"no stored validator, another version's bytes", std::string(100000, 'x'), false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(target(), row.held);
    StoreResumeValidator(target(), row.stored ? "\"v1\"" : "", kSize);
    server_.clear_requests();
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    ASSERT_EQ(0, submit(session, url()));
    EXPECT_TRUE(read_file(target()) == payload());
    auto requests = server_.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(row.range, requests[0].header("Range"));
    EXPECT_EQ(row.stored ? "\"v1\"" : "", requests[0].header("If-Range"));
    EXPECT_EQ(kSize, progress_of(session).totalSize);
    EXPECT_EQ("\"v1\"", StoredResumeValidator(target()));
  }
}

TEST_F(ResumeTest, HeldFileThatIsCompleteReadsNothing) {
  hold(kSize);
  ASSERT_EQ(0, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == payload());
  EXPECT_EQ(1u, server_.request_count());
  EXPECT_EQ(WsStatusComplete, progress_of(session_).sessionStatus);
}

TEST_F(ResumeTest, HeldFileLongerThanTheAnswerStartsOver) {
  hold(kSize + 5000);
  ASSERT_EQ(0, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == payload());
}

TEST_F(ResumeTest, AnswerWithoutLengthStartsTheFileOver) {
  server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(kSize) + " nolength"));
  hold(1000);
  ASSERT_EQ(0, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == payload());
  EXPECT_EQ(kSize, progress_of(session_).bytesReceived);
}

TEST_F(ResumeTest, StoredValidatorThatNoLongerMatchesStartsOver) {
  hold(100000);
  session_.SetResumeValidator("\"v0\"");  // the held bytes came from another version
  ASSERT_EQ(0, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == payload());
  EXPECT_EQ(1u, server_.request_count());
  EXPECT_EQ("\"v1\"", session_.GetResumeValidator());
}

// After a restart the held bytes meet a new session: the validator stored
// with them tells whether the server's file is still the one they came from,
// so a changed file is fetched whole instead of being spliced onto them.
TEST_F(ResumeTest, AfterARestartTheStoredValidatorJudgesTheHeldBytes) {
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed on the server" : "unchanged");
    std::filesystem::remove(target());
    server_.set_scenario("/file.bin",
                         Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\" drop=120000"));
    {
      WsHttpSession first;
      first.SetStreamToFile(true, target());
      EXPECT_EQ(WsErrorConnection, submit(first, url()));
    }
    const uint64_t held = std::filesystem::file_size(target());
    ASSERT_GT(held, 0u);

    Scenario second = Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\"");
    if (changed) {
      second.pattern_size = 0;
      second.body = std::string(kSize, 'B');
      second.etag = "\"v2\"";
    }
    server_.set_scenario("/file.bin", second);
    server_.clear_requests();
    WsHttpSession next;  // the program started again
    next.SetStreamToFile(true, target());
    ASSERT_EQ(0, submit(next, url()));
    EXPECT_TRUE(read_file(target()) == second.payload(0, kSize));
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    if (changed) {
      EXPECT_EQ(1u, requests.size());  // the first answer was the new file, whole
      EXPECT_EQ("\"v2\"", next.GetResumeValidator());
    } else {
      // The validator of the held bytes is stored: the first request asks
      // for the rest at once, nothing is fetched twice.
      EXPECT_EQ(1u, requests.size());
      EXPECT_EQ("bytes=" + std::to_string(held) + "-", requests[0].header("Range"));
      EXPECT_EQ("\"v1\"", requests[0].header("If-Range"));
    }
  }
}

// The server's file changes between two runs while the store holds no
// validator for the bytes the first run left (the server gave none, or
// only a weak one, which cannot serve If-Range; or the store could not be
// written), or holds one in a store with a line it cannot read: the second
// run never continues the old bytes with the new version's rest, and ends
// with the new file whole.
TEST_F(ResumeTest, AfterARestartAChangedFileIsNeverSplicedOntoTheHeldBytes) {
  struct Row {
    const char* name;
    const char* before;        // validator knobs of the first run's version
    const char* after;         // and of the version the second run meets
    const char* store;         // the user store's state: "" healthy, "stray" a stray line, "fifo" a FIFO
    const char* stored;        // the validator the first run leaves stored
  } rows[] = {
      {"weak tag", "etag=W/\"v1\"", "etag=W/\"v2\"", "", ""},
      {"no validator", "", "", "", ""},
      {"weak tag beside a date", "etag=W/\"v1\" lastmodified=d1", "etag=W/\"v2\" lastmodified=d2", "", "d1"},
      {"stray line in the store", "etag=\"v1\"", "etag=\"v2\"", "stray", "\"v1\""},
      {"store that cannot be written", "etag=\"v1\"", "etag=\"v2\"", "fifo", ""},
  };
  const std::string store = env_.home().user_settings();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(target());
    std::filesystem::remove(store);
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    if (std::string(row.store) == "stray") write_file(store, "WsSettings 1\nnot a line of the store\n");
    if (std::string(row.store) == "fifo") {
      ASSERT_EQ(0, ::mkfifo(store.c_str(), 0600));
    }
    server_.set_scenario("/file.bin",
                         Scenario::parse("size=" + std::to_string(kSize) + " drop=120000 " + row.before));
    {
      WsHttpSession first;
      first.SetStreamToFile(true, target());
      EXPECT_EQ(WsErrorConnection, submit(first, url()));
    }
    ASSERT_GT(std::filesystem::file_size(target()), 0u);
    EXPECT_EQ(row.stored, StoredResumeValidator(target()));

    Scenario second = Scenario::parse(row.after);
    second.body = std::string(kSize, 'B');
    server_.set_scenario("/file.bin", second);
    WsHttpSession next;
    next.SetStreamToFile(true, target());
    ASSERT_EQ(0, submit(next, url()));
    EXPECT_TRUE(read_file(target()) == second.body) << "old bytes spliced onto the new version";
  }
  std::filesystem::remove(store);
}

// Within one run, a server that gives only weak tags (which cannot serve
// If-Range) changes its file between two attempts: the changed tag of the
// range answer says so, and the held bytes are not continued with the new
// version's rest. An unchanged weak tag still continues them by range.
TEST_F(ResumeTest, WithinARunAChangedWeakTagIsNeverContinued) {
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "unchanged");
    std::filesystem::remove(target());
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    server_.set_scenario("/file.bin",
                         Scenario::parse("size=" + std::to_string(kSize) + " etag=W/\"v1\" drop=120000"));
    EXPECT_EQ(WsErrorConnection, submit(session, url()));
    const uint64_t held = progress_of(session).bytesReceived;
    ASSERT_GT(held, 0u);

    Scenario second = Scenario::parse(changed ? "etag=W/\"v2\"" : "etag=W/\"v1\"");
    second.pattern_size = kSize;
    if (changed) {
      second.pattern_size = 0;
      second.body = std::string(kSize, 'B');
    }
    server_.set_scenario("/file.bin", second);
    server_.clear_requests();
    ASSERT_EQ(0, submit(session, url()));
    EXPECT_TRUE(read_file(target()) == second.payload(0, kSize)) << "old bytes spliced onto the new version";
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ("bytes=" + std::to_string(held) + "-", requests[0].header("Range"));
    EXPECT_EQ(changed ? 2u : 1u, requests.size());
  }
}

// Within one run, another writer grows (or cuts) the file between two
// attempts: the held length is what the file now holds, judged as for a
// file found at the start of a run: complete when it holds the whole
// length, continued from its end otherwise. The file is never emptied and
// fetched again.
TEST_F(ResumeTest, AFileAnotherWriterChangedBetweenAttemptsIsJudgedByWhatItHolds) {
  for (uint64_t now_held : {kSize, uint64_t{200000}, uint64_t{50000}}) {
    SCOPED_TRACE(now_held);
    std::filesystem::remove(target());
    WsHttpSession session;
    const uint64_t held = HoldPartOfTheFile(session);
    ASSERT_GT(held, 0u);
    ASSERT_NE(held, now_held);
    write_file(target(), pattern_payload(now_held));
    server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\""));
    server_.clear_requests();
    ASSERT_EQ(0, submit(session, url()));
    EXPECT_TRUE(read_file(target()) == payload());
    const auto requests = server_.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("bytes=" + std::to_string(held) + "-", requests[0].header("Range"));
    EXPECT_EQ("bytes=" + std::to_string(now_held) + "-", requests[1].header("Range"));
    EXPECT_EQ(now_held == kSize ? 416 : 206, requests[1].answered);
    EXPECT_EQ(kSize, progress_of(session).bytesReceived);
  }
}

// Within one run: the first attempt breaks off, the second continues or
// starts over as the server's answer says.
struct RetryCase {
  const char* name;
  const char* second;          // scenario knobs of the second attempt
  bool changes_payload;        // the second attempt serves another payload
};

class RetryTest : public ResumeTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, SecondAttemptEndsWithTheWholeFile) {
  server_.set_scenario("/file.bin",
                       Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\" drop=120000"));
  EXPECT_EQ(WsErrorConnection, submit(session_, url()));
  WsDownloadProgress p = progress_of(session_);
  EXPECT_EQ(WsStatusSessionClosed, p.sessionStatus);
  EXPECT_GT(p.bytesReceived, 0u);
  const uint64_t held = p.bytesReceived;
  EXPECT_EQ(held, std::filesystem::file_size(target()));

  Scenario second = Scenario::parse(GetParam().second);
  const uint64_t size = GetParam().changes_payload ? kSize + 777 : kSize;
  second.pattern_size = size;
  server_.set_scenario("/file.bin", second);
  server_.clear_requests();
  ASSERT_EQ(0, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == pattern_payload(size));
  EXPECT_EQ(size, progress_of(session_).totalSize);
  auto requests = server_.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ("bytes=" + std::to_string(held) + "-", requests[0].header("Range"));
  EXPECT_EQ("\"v1\"", requests[0].header("If-Range"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RetryTest,
    ::testing::Values(RetryCase{"PartialContent", "etag=\"v1\"", false},
                      RetryCase{"WholeBodyInsteadOf206", "etag=\"v1\" noranges", false},
                      RetryCase{"ChangedOnTheServer", "etag=\"v2\"", true},
                      RetryCase{"PartialContentWithoutLength", "etag=\"v1\" chunked", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResumeTest, ResumeThroughARedirectKeepsTheRange) {
  server_.set_scenario("/file.bin",
                       Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\" drop=100000"));
  EXPECT_EQ(WsErrorConnection, submit(session_, url()));
  const uint64_t held = progress_of(session_).bytesReceived;
  server_.set_scenario("/file.bin", "status=302 location=/mirror/file.bin");
  server_.set_scenario("/mirror/file.bin", Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\""));
  server_.clear_requests();
  ASSERT_EQ(0, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == payload());
  auto requests = server_.requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("/mirror/file.bin", requests[1].path);
  EXPECT_EQ("bytes=" + std::to_string(held) + "-", requests[1].header("Range"));
  EXPECT_EQ(206, requests[1].answered);
}

// "Range not satisfiable" with the held length as the whole: believed only
// when the same version of the file announced that length before.
TEST_F(ResumeTest, RangeNotSatisfiableCompletesOnlyTheLengthItsVersionAnnounced) {
  // The file came whole; asking for more finds nothing, and nothing is read.
  ASSERT_EQ(0, submit(session_, url()));
  server_.clear_requests();
  ASSERT_EQ(0, submit(session_, url()));
  ASSERT_EQ(1u, server_.request_count());
  EXPECT_EQ(416, server_.requests()[0].answered);
  EXPECT_TRUE(read_file(target()) == payload());

  // A transfer cut short, then a 416 that calls the held bytes the whole
  // file, against the length announced: with a new validator or the old.
  for (const char* etag : {"\"v2\"", "\"v1\""}) {
    SCOPED_TRACE(etag);
    std::filesystem::remove(target());
    WsHttpSession session;
    const uint64_t held = HoldPartOfTheFile(session);
    ASSERT_GT(held, 0u);
    server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(kSize) + " etag=" + etag +
                                                      " range416=" + std::to_string(held)));
    server_.clear_requests();
    ASSERT_EQ(0, submit(session, url()));
    EXPECT_TRUE(read_file(target()) == payload()) << "the partial file was taken as whole";
    auto requests = server_.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(416, requests[0].answered);
    EXPECT_FALSE(requests[1].has_header("Range"));
    EXPECT_EQ(kSize, progress_of(session).totalSize);
  }
}

// A 206 whose body runs past the range it announces (the whole file under
// a resume's Content-Range): no byte past the range is written, nothing of
// that answer is kept (its length neither: the total stays the one the held
// bytes' version announced), and the next attempt resumes from the held
// bytes.
TEST_F(ResumeTest, PartialContentLongerThanItsRangeKeepsTheHeldBytesOnly) {
  for (const char* framing : {"", " nolength", " chunked"}) {
    SCOPED_TRACE(framing);
    std::filesystem::remove(target());
    WsHttpSession session;
    const uint64_t held = HoldPartOfTheFile(session);
    ASSERT_GT(held, 0u);

    server_.set_scenario("/file.bin",
                         Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\" overlong" + framing));
    EXPECT_EQ(WsErrorConnection, submit(session, url()));
    EXPECT_TRUE(read_file(target()) == pattern_payload(held));
    EXPECT_EQ(held, progress_of(session).bytesReceived);
    EXPECT_EQ(kSize, progress_of(session).totalSize);

    server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(kSize) + " etag=\"v1\""));
    server_.clear_requests();
    ASSERT_EQ(0, submit(session, url()));
    EXPECT_TRUE(read_file(target()) == payload());
    ASSERT_EQ(1u, server_.request_count());
    EXPECT_EQ("bytes=" + std::to_string(held) + "-", server_.requests()[0].header("Range"));
  }
}

// Two Content-Length headers that differ leave the body's end unknown: the
// answer is refused before anything is written; copies that agree are one.
TEST_F(ResumeTest, DifferingContentLengthsAreRefused) {
  struct Row {
    const char* second;
    int32_t expected;
  } rows[] = {{"header=Content-Length:300000", 0}, {"header=Content-Length:299999", WsErrorSendFailed}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.second);
    std::filesystem::remove(target());
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(kSize) + " " + row.second));
    EXPECT_EQ(row.expected, submit(session, url()));
    EXPECT_EQ(row.expected == 0, std::filesystem::exists(target()) && read_file(target()) == payload());
  }
}

// A fresh download whose length has junk after its digits, the body twice
// as long: refused as "abc" and "-5" are, never complete with the part the
// digits named.
TEST_F(ResumeTest, ALengthThatIsNotWhollyANumberIsRefusedAndNeverComplete) {
  const char* const lengths[] = {"150000x", "12abc", "abc", "-5"};
  for (const char* length : lengths) {
    SCOPED_TRACE(length);
    std::filesystem::remove(target());
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(kSize) +
                                                      " nolength header=Content-Length:" + length));
    EXPECT_EQ(WsErrorSendFailed, submit(session, url()));
    const WsDownloadProgress p = progress_of(session);
    EXPECT_NE(WsStatusComplete, p.sessionStatus);
    EXPECT_EQ(0u, p.bytesReceived);
    EXPECT_FALSE(std::filesystem::exists(target()) && std::filesystem::file_size(target()) > 0);
  }
}

TEST_F(ResumeTest, HeldDataBeyondFourGibibytesIsAskedForWithAllItsBits) {
  const uint64_t held = (1ull << 32) + 5;
  {
    std::ofstream out(target(), std::ios::binary);
  }
  std::filesystem::resize_file(target(), held);  // sparse
  server_.set_scenario("/file.bin", Scenario::parse("size=" + std::to_string(held + 100) + " etag=\"v1\""));
  StoreResumeValidator(target(), "\"v1\"", held + 100);
  ASSERT_EQ(0, submit(session_, url()));
  auto requests = server_.requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].raw.find("\r\nRange: bytes=4294967301-\r\n")) << requests[0].raw;
  EXPECT_EQ(held + 100, std::filesystem::file_size(target()));
  std::ifstream in(target(), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(held));
  std::string tail(100, '\0');
  in.read(&tail[0], 100);
  Scenario s = Scenario::parse("size=" + std::to_string(held + 100));
  EXPECT_TRUE(tail == s.payload(held, 100));
}

TEST_F(ResumeTest, EarlyEndsOfTheBodyFailAsConnectionErrors) {
  struct Row {
    const char* knobs;
    int32_t expected;
  } rows[] = {
      {"size=50000 truncate=20000", WsErrorConnection},
      {"size=50000 chunked truncate=20000", WsErrorConnection},
      {"size=50000 nolength drop=20000", WsErrorConnection},
      {"size=50000 nolength", 0},
      {"size=50000 chunked", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.knobs);
    std::filesystem::remove(target());
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    server_.set_scenario("/f", row.knobs);
    EXPECT_EQ(row.expected, submit(session, server_.url("/f")));
    if (row.expected == 0) {
      EXPECT_TRUE(read_file(target()) == pattern_payload(50000));
    }
  }
}

TEST_F(ResumeTest, AStallMidBodyEndsWithTheReceiveTimeout) {
  server_.set_scenario("/f", "size=50000 stall=30000");
  session_.SetReceiveTimeout(300);
  EXPECT_EQ(WsErrorConnection, submit(session_, server_.url("/f")));
  EXPECT_EQ(30000u, progress_of(session_).bytesReceived);
}

// A target that does not open, or that is no regular file (a device, a
// FIFO with or without a reader, a folder), fails the transfer at once:
// nothing waits on it and nothing is written to it.
TEST_F(ResumeTest, TargetFileFailuresAreReported) {
  const std::string fifo = env_.home().root() + "/pipe.bin";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a FIFO with a reader opens for writing
  ASSERT_GE(reader, 0);
  for (const std::string& path : {env_.home().root() + "/missing-folder/file.bin", std::string("/dev/full"),
                                   fifo, env_.home().root()}) {
    SCOPED_TRACE(path);
    session_.SetStreamToFile(true, path);
    EXPECT_EQ(WsErrorTargetFile, submit(session_, url()));
    EXPECT_EQ(0u, progress_of(session_).bytesReceived);
  }
  char byte;
  EXPECT_EQ(0, ::read(reader, &byte, 1));  // nothing was written into the FIFO
  ::close(reader);
}

// Another copy of the program is writing the target: this one does not
// open it, and not a byte of it changes.
TEST_F(ResumeTest, ATargetAnotherWriterHoldsIsNotTouched) {
  hold(1000);
  const int other = ::open(target().c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, ::flock(other, LOCK_EX));
  EXPECT_EQ(WsErrorTargetFile, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == pattern_payload(1000));
  ::close(other);
  ASSERT_EQ(0, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == payload());
}

// A write that fails part way (the file-size limit cuts it short): the
// file is cut back to the bytes counted, so the next attempt's range
// continues it exactly.
TEST_F(ResumeTest, AFailedWriteLeavesTheFileAtTheBytesCounted) {
  struct rlimit old_limit;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &old_limit));
  struct rlimit small = old_limit;
  small.rlim_cur = 20000;
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  const int32_t failed = submit(session_, url());
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(WsErrorTargetFile, failed);
  const uint64_t counted = progress_of(session_).bytesReceived;
  EXPECT_LE(counted, 20000u);
  EXPECT_EQ(counted, std::filesystem::file_size(target()));
  server_.clear_requests();
  ASSERT_EQ(0, submit(session_, url()));
  EXPECT_TRUE(read_file(target()) == payload());
  ASSERT_FALSE(server_.requests().empty());
  EXPECT_EQ("bytes=" + std::to_string(counted) + "-", server_.requests()[0].header("Range"));
}

// A server that answers 206 to a request without a range: a body from byte
// 0 is the file, one from elsewhere is refused.
TEST_F(ResumeTest, A206ToAnUnrangedRequestIsTheFileOnlyFromByteZero) {
  struct Row {
    const char* content_range;
    int32_t expected;
  } rows[] = {
      {"bytes 0-49999/50000", 0},
      {"bytes 100-49999/50000", WsErrorHttpStatus},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.content_range);
    std::filesystem::remove(target());
    WsHttpSession session;
    session.SetStreamToFile(true, target());
    Scenario always206;
    always206.status = 206;
    always206.ranges = false;
    always206.pattern_size = 50000;
    always206.headers = {{"Content-Range", r.content_range}};
    server_.set_scenario("/f", always206);
    EXPECT_EQ(r.expected, submit(session, server_.url("/f")));
    if (r.expected == 0) {
      EXPECT_TRUE(read_file(target()) == pattern_payload(50000));
      EXPECT_EQ(50000u, progress_of(session).totalSize);
    }
  }
}

}  // namespace
