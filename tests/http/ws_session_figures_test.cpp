// The read phase's rate and time figures under a fake clock, and the
// placing of a ranged answer's body, as tables.
#include <gtest/gtest.h>

#include <cmath>

#include "wshttp/ws_progress_meter.h"
#include "wshttp/ws_resume_rules.h"

namespace {

// The phase starts at tick 5000 with 1000 bytes held and 50 ms from an earlier Submit. Held bytes
// count toward bytesReceived, but not toward the phase's average or its elapsed time.
TEST(ProgressMeter, FiguresOfEachChunk) {
  WsDownloadProgress p;
  p.bytesReceived = 1000;  // held before the phase
  p.totalSize = 101000;
  p.elapsedMs = 50;        // from an earlier Submit
  WsReadPhase phase = WsBeginReadPhase(p, 5000);

  // Within the first tick: chunk rate over one tick, no estimate yet.
  WsAccountChunk(p, phase, 2000, 5000);
  EXPECT_EQ(WsStatusReceiving, p.sessionStatus);
  EXPECT_EQ(3000u, p.bytesReceived);
  EXPECT_EQ(50u, p.elapsedMs);
  EXPECT_DOUBLE_EQ(2000.0, p.chunkRate);
  EXPECT_EQ(0u, p.secondsRemaining);

  // One second in: 10000 bytes of the phase, 10000 B/s, 90000 bytes left.
  WsAccountChunk(p, phase, 8000, 6000);
  // elapsedMs is the earlier 50 ms plus the phase's 1000 ms. chunkRate is 8000 bytes over 1000 ms,
  // so it is bytes per millisecond. The average counts only the phase's 2000 + 8000 bytes. 101000
  // - 11000 = 90000 bytes left at 10000 B/s gives 9 s.
  EXPECT_EQ(1050u, p.elapsedMs);
  EXPECT_DOUBLE_EQ(8.0, p.chunkRate);
  EXPECT_DOUBLE_EQ(10000.0, p.averageRate);
  EXPECT_EQ(9u, p.secondsRemaining);
}

// Ticks are unsigned 32-bit, so 0x100 - 0xFFFFFF00 wraps to 0x200, which is 512 ms, and the
// average is 1000 bytes over 0.512 s.
TEST(ProgressMeter, TickCounterWrapIsHarmless) {
  WsDownloadProgress p;
  p.totalSize = 100000;
  WsReadPhase phase = WsBeginReadPhase(p, 0xFFFFFF00u);
  WsAccountChunk(p, phase, 1000, 0x00000100u);  // 512 ms later, across the wrap
  EXPECT_EQ(512u, p.elapsedMs);
  EXPECT_NEAR(1000.0 / 0.512, p.averageRate, 1e-6);
}

// Receiving more than the total gives 0, not a wrapped count. A zero total gives 0. 2^62 bytes at
// 1 B/s clamps to UINT32_MAX. 1000 of 2000 bytes at 1000 B/s leaves 1 s.
TEST(ProgressMeter, RemainingSecondsAreClampedNotWrapped) {
  struct Row {
    uint64_t total;
    uint32_t n;
    uint32_t after_ms;
    uint32_t expected;
  } rows[] = {
      {500, 1000, 1000, 0},                    // more arrived than announced
      {0, 1000, 1000, 0},                      // no length known
      {1ull << 62, 1, 1000, UINT32_MAX},       // beyond 32 bits of seconds
      {2000, 1000, 1000, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.total);
    WsDownloadProgress p;
    p.totalSize = row.total;
    WsReadPhase phase = WsBeginReadPhase(p, 100);
    WsAccountChunk(p, phase, row.n, 100 + row.after_ms);
    EXPECT_EQ(row.expected, p.secondsRemaining);
  }
}

TEST(RangedAnswer, OnlyAPartialContentAtTheHeldOffsetResumes) {
  struct Row {
    const char* name;
    uint32_t status;
    const char* range;  // null: no Content-Range
    bool length_present;
    uint64_t length;
    uint64_t held;
    uint64_t announced;  // the whole length the held bytes' version gave, 0: unknown
    bool same_version;
    WsRangeVerdict verdict;
    uint64_t total;
    uint64_t end;
  } rows[] = {
      {"206 at held", 206, "bytes 100-999/1000", true, 900, 100, 1000, true, WsRangeVerdict::kResume, 1000, 1000},
      {"206 unknown complete", 206, "bytes 100-999/*", true, 900, 100, 0, true, WsRangeVerdict::kResume, 1000, 1000},
      {"206 chunked", 206, "bytes 100-999/1000", false, 0, 100, 0, true, WsRangeVerdict::kResume, 1000, 1000},
      {"206 shorter range", 206, "bytes 100-499/1000", true, 400, 100, 0, true, WsRangeVerdict::kResume, 1000, 500},
      {"206 length past range", 206, "bytes 100-999/1000", true, 1000, 100, 0, true, WsRangeVerdict::kMalformed, 0,
       0},
      {"206 length short of range", 206, "bytes 100-999/1000", true, 10, 100, 0, true, WsRangeVerdict::kMalformed,
       0, 0},
      {"206 of another version", 206, "bytes 100-999/1000", true, 900, 100, 1000, false,
       WsRangeVerdict::kRetryWhole, 0, 0},
      {"206 elsewhere", 206, "bytes 0-999/1000", true, 1000, 100, 0, true, WsRangeVerdict::kRetryWhole, 0, 0},
      {"206 without range", 206, nullptr, true, 900, 100, 0, true, WsRangeVerdict::kRetryWhole, 0, 0},
      {"200 whole", 200, nullptr, true, 1000, 100, 0, true, WsRangeVerdict::kWhole, 1000, 0},
      {"200 no length", 200, nullptr, false, 0, 100, 0, true, WsRangeVerdict::kWhole, 0, 0},
      {"416 complete", 416, "bytes */100", true, 0, 100, 100, true, WsRangeVerdict::kComplete, 100, 0},
      {"416 length never announced", 416, "bytes */100", true, 0, 100, 0, true, WsRangeVerdict::kRetryWhole, 0, 0},
      {"416 against the length announced", 416, "bytes */100", true, 0, 100, 400, true,
       WsRangeVerdict::kRetryWhole, 0, 0},
      {"416 of another version", 416, "bytes */100", true, 0, 100, 100, false, WsRangeVerdict::kRetryWhole, 0, 0},
      {"416 smaller file", 416, "bytes */50", true, 0, 100, 100, true, WsRangeVerdict::kRetryWhole, 0, 0},
      {"416 without range", 416, nullptr, true, 0, 100, 100, true, WsRangeVerdict::kRetryWhole, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // range outlives facts.contentRange, which points at it. A row with no range gives a null
    // pointer, not an empty string.
    WsString range = row.range ? row.range : "";
    WsRangedAnswerFacts facts;
    facts.status = row.status;
    facts.contentRange = row.range ? &range : nullptr;
    facts.lengthPresent = row.length_present;
    facts.length = row.length;
    facts.held = row.held;
    facts.announced = row.announced;
    facts.sameVersion = row.same_version;
    WsRangeAnswer answer = JudgeRangedAnswer(facts);
    EXPECT_EQ(row.verdict, answer.verdict);
    EXPECT_EQ(row.total, answer.total);
    EXPECT_EQ(row.end, answer.end);
  }
}

// A W/ prefix is ignored in the comparison, and an empty tag on either side never counts as a
// difference.
TEST(RangedAnswer, TagsDifferByTheWeakComparison) {
  struct Row {
    const char* a;
    const char* b;
    bool differ;
  } rows[] = {
      {"\"v1\"", "\"v1\"", false}, {"W/\"v1\"", "\"v1\"", false}, {"W/\"v1\"", "W/\"v1\"", false},
      {"W/\"v1\"", "W/\"v2\"", true}, {"\"v1\"", "\"v2\"", true},     {"", "W/\"v2\"", false},
      {"\"v1\"", "", false},
  };
  for (const Row& row : rows) EXPECT_EQ(row.differ, EtagsDiffer(row.a, row.b)) << row.a << " " << row.b;
}

// A strong tag wins over the date. A weak tag gives way to the date, or to nothing when there is
// no date. A 600-character tag and a tag holding a control byte are refused as if absent.
TEST(RangedAnswer, ValidatorPrefersAStrongTag) {
  WsString strong = "\"abc\"", weak = "W/\"abc\"", date = "Wed, 21 Oct 2015 07:28:00 GMT";
  EXPECT_EQ(strong, SelectValidator(&strong, &date));
  EXPECT_EQ(date, SelectValidator(&weak, &date));
  EXPECT_EQ("", SelectValidator(&weak, nullptr));
  EXPECT_EQ("", SelectValidator(nullptr, nullptr));
  WsString huge(std::string(600, 'x'));
  EXPECT_EQ("", SelectValidator(&huge, nullptr));
  WsString control = "\"a\x01b\"";
  EXPECT_EQ(date, SelectValidator(&control, &date));
}

}  // namespace
