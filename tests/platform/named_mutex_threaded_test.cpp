// NamedMutex between threads of one process: a thread that does not own it
// waits and fails or gets it on release, and two objects of one name are one
// mutex (as two handles of one named object are).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "named_mutex_fixture.h"
#include "platform/named_mutex.h"

namespace crvn::platform {
namespace {

using crvn::testing::NamedMutexFixture;

class NamedMutexThreaded : public NamedMutexFixture {};

TEST_F(NamedMutexThreaded, OtherThreadWaitsForTheOwner) {
  NamedMutex m(unique_name());
  ASSERT_TRUE(m.wait(0));
  std::thread([&] {
    EXPECT_FALSE(m.wait(0));
    EXPECT_FALSE(m.wait(30));
    EXPECT_FALSE(m.owned_by_caller());
    EXPECT_FALSE(m.release());  // not the owner: no change
  }).join();
  EXPECT_TRUE(m.owned_by_caller());

  std::atomic<bool> got{false};
  std::thread waiter([&] {
    got = m.wait(kInfinite);
    if (got) m.release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(got);
  EXPECT_TRUE(m.release());
  waiter.join();
  EXPECT_TRUE(got);
}

TEST_F(NamedMutexThreaded, ObjectsOfOneNameAreOneMutex) {
  const std::string name = unique_name();
  NamedMutex a(name);
  NamedMutex b(name);
  NamedMutex other(name + "-other");
  ASSERT_TRUE(a.wait(0));
  EXPECT_TRUE(b.owned_by_caller());
  EXPECT_TRUE(b.wait(0));  // the owner, through the second object
  std::thread([&] {
    EXPECT_FALSE(b.wait(10));
    EXPECT_TRUE(other.wait(0));
    EXPECT_TRUE(other.release());
  }).join();
  EXPECT_TRUE(b.release());
  EXPECT_TRUE(a.release());
  EXPECT_FALSE(a.owned_by_caller());
}

// Unlimited and timed waiters side by side: a release that failed to wake
// a waiter would hang an unlimited one or fail a timed one.
TEST_F(NamedMutexThreaded, ExcludesUnderContention) {
  NamedMutex m(unique_name());
  int counter = 0;  // guarded by m alone: TSan flags any overlap
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    const uint32_t limit = t % 2 == 0 ? kInfinite : 10000;
    threads.emplace_back([&, limit] {
      for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(m.wait(limit));
        ASSERT_TRUE(m.wait(0));
        ++counter;
        m.release();
        m.release();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 800);
}

}  // namespace
}  // namespace crvn::platform
