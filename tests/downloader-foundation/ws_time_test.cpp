// Date and time texts of the log time stamps, for fixed moments in a fixed
// time zone and for the current moment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "wshttp/ws_time.h"

namespace {

// Sets TZ to UTC and calls tzset so the C library rereads it and local time equals UTC on any
// machine. TearDown puts back the earlier value, or removes TZ if there was none, then rereads it
// again.
class UtcZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) oldZone_ = old;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      ::setenv("TZ", oldZone_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Tells an unset TZ apart from one set to an empty value, so TearDown knows whether to unset it.
  bool hadZone_ = false;
  std::string oldZone_;
};

TEST_F(UtcZone, FixedMomentsTable) {
  struct Row {
    std::time_t when;
    const char* date;
    const char* time;
  };
  // The date is month/day/two-digit year, so 2100 prints "00" just as 2000 would; 1709208245
  // checks the leap day.
  const Row rows[] = {
      {0, "01/01/70", "00:00:00"},
      {946684799, "12/31/99", "23:59:59"},
      {1709208245, "02/29/24", "12:04:05"},
      {4102444800, "01/01/00", "00:00:00"},  // 2100: two-digit year
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatLocalDate(row.when), row.date) << row.when;
    EXPECT_EQ(FormatLocalTime(row.when), row.time) << row.when;
  }
}

// The clock can tick between the calls, so each text must match the moment taken either before or
// after them.
TEST_F(UtcZone, CurrentMomentHasTheFixedShape) {
  const std::time_t before = std::time(nullptr);
  const WsString date = GetDateString();
  const WsString time = GetTimeString();
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d/\d\d/\d\d)"))) << date;
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d:\d\d:\d\d)"))) << time;
  EXPECT_TRUE(date == FormatLocalDate(before) || date == FormatLocalDate(after));
  EXPECT_TRUE(time == FormatLocalTime(before) || time == FormatLocalTime(after));
}

}  // namespace
