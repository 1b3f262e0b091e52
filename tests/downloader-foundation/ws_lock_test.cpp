// The critical section and its guard: recursion by the owner, mutual
// exclusion between threads, release while an exception passes; and the
// settings store's lock seen from several threads of one process.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "downloader_test_home.h"
#include "platform/settings_store.h"
#include "wshttp/ws_lock.h"

namespace {

// Four threads each add 2000 under a guard taken twice. The total reaches 4 × 2000 = 8000 only if
// other threads are kept out while one owns the section, and only if the owner's second entry goes
// through without blocking on itself.
TEST(WsLockTest, OwnerMayEnterAgainAndOthersWait) {
  WsCriticalSection section;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        WsScopedLock outer(section);
        // The pointer form of the guard is used here so that both constructor forms take part in
        // the same recursion.
        WsScopedLock inner(&section);  // recursive entry by the owner
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 8000);
}

// If the guard stayed in the section after the throw, the second thread would block on it and join
// would never return.
TEST(WsLockTest, GuardLeavesWhileAnExceptionPasses) {
  // SessionAbortLock is a shared section. The test therefore also requires that nothing held at
  // the end of one scope carries over into later entries.
  WsCriticalSection& section = SessionAbortLock;
  try {
    WsScopedLock guard(section);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  bool entered = false;
  std::thread other([&] {
    WsScopedLock guard(section);
    entered = true;
  });
  other.join();
  EXPECT_TRUE(entered);
  // A guard given a null pointer has to be built and destroyed without touching any section. This
  // passes only by not crashing.
  WsScopedLock nothing(static_cast<WsCriticalSection*>(nullptr));
  WsScopedLock table(RequestTableLock);
}

// Three threads in one process each write 15 distinct names. Every name must read back, so a
// change made by one thread must not be overwritten when another thread rewrites the file.
TEST(SettingsThreadsTest, ThreadsWritingAtOnceLoseNothing) {
  dltest::TestHome home;
  using namespace dl::platform;
  constexpr int kThreads = 3;
  constexpr int kWrites = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = std::to_string(t) + "_" + std::to_string(i);
        // The result is not checked here; a lost write shows only as a failed read below.
        settings_write_value(SettingsRoot::CurrentUser, "K", name, SettingsValue{1, name});
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) {
      SettingsValue out;
      const std::string name = std::to_string(t) + "_" + std::to_string(i);
      EXPECT_EQ(settings_read_value(SettingsRoot::CurrentUser, "K", name, out), SettingsResult::Ok) << name;
    }
  }
}

}  // namespace
