// The worker thread: its end is reported to exactly one wait, a worker runs
// one thread at a time, and a worker is not destroyed under a running thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "wshttp/ws_worker_thread.h"

namespace {

// An owner whose routine runs until released.
class HeldOwner {
 public:
  void Run(CWorkerThread<HeldOwner>* worker) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait(lock, [this] { return release_; });
    }
    ran_.fetch_add(1);
    worker->Signal();
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
    released_.notify_all();
  }
  int ran() const { return ran_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::atomic<int> ran_{0};
};

using Worker = CWorkerThread<HeldOwner>;

TEST(WorkerThread, EndIsReportedToOneWaitOnly) {
  HeldOwner owner;
  Worker worker(&owner);
  EXPECT_FALSE(worker.Start(&HeldOwner::Run, 0));
  EXPECT_FALSE(worker.Wait(0));
  EXPECT_FALSE(worker.Wait(20));
  EXPECT_TRUE(worker.IsOutstanding());
  owner.Release();
  EXPECT_TRUE(worker.Wait(-1));
  EXPECT_EQ(owner.ran(), 1);
  EXPECT_FALSE(worker.IsOutstanding());
  try {
    worker.Wait(0);
    FAIL() << "a second wait must not see the end again";
  } catch (Worker::ExceptionType thrown) {
    EXPECT_EQ(thrown, Worker::NotStarted);
  }
}

TEST(WorkerThread, StartWhileOutstandingThrowsAlreadyStarted) {
  HeldOwner owner;
  Worker worker(&owner);
  ASSERT_FALSE(worker.Start(&HeldOwner::Run, 0));
  try {
    worker.Start(&HeldOwner::Run, 0);
    FAIL() << "a second start must be refused";
  } catch (Worker::ExceptionType thrown) {
    EXPECT_EQ(thrown, Worker::AlreadyStarted);
  }
  owner.Release();
  EXPECT_TRUE(worker.Wait(-1));
  EXPECT_EQ(owner.ran(), 1);
}

TEST(WorkerThread, RoutineThatEndsInTimeIsReportedByStart) {
  HeldOwner owner;
  owner.Release();
  Worker worker(&owner);
  EXPECT_TRUE(worker.Start(&HeldOwner::Run, -1));
  EXPECT_FALSE(worker.IsOutstanding());
  // A worker whose end was seen can run the next thread.
  EXPECT_TRUE(worker.Start(&HeldOwner::Run, -1));
  EXPECT_EQ(owner.ran(), 2);
}

TEST(WorkerThread, DestructorWaitsForTheOutstandingThread) {
  HeldOwner owner;
  std::thread releaser;
  {
    Worker worker(&owner);
    ASSERT_FALSE(worker.Start(&HeldOwner::Run, 0));
    releaser = std::thread([&owner] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      owner.Release();
    });
  }
  // The worker is gone only after its routine ended.
  EXPECT_EQ(owner.ran(), 1);
  releaser.join();
}

}  // namespace
