// CWorkerThread: the thread that runs one transfer of a request. Start runs
// the owner's routine on a new thread and waits up to a time-out for its
// end; the routine's last act is Signal, which sets an auto-reset event, and
// the one Wait that sees it joins the thread and closes the event, so each
// worker reports its end exactly once and no thread is left behind. A
// worker is used for one thread only.
//
// Threads: Start, Wait and the destructor come from the owner's thread;
// Signal comes from the worker thread, as the last thing it does.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "wshttp/ws_event.h"

template <typename Owner>
class CWorkerThread {
 public:
  // Thrown by value from Start and Wait.
  enum ExceptionType {
    EventCreateFailed = 0,
    ThreadStartFailed = 1,
    AlreadyStarted = 2,
    NotStarted = 3,
  };
  using Routine = void (Owner::*)(CWorkerThread* worker);

  explicit CWorkerThread(Owner* owner) : owner_(owner) {}
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // A thread that is still outstanding is waited for without limit.
  ~CWorkerThread() {
    if (started_) {
      event_->Wait(-1);
      Finish();
    }
  }

  // Starts routine on a new thread and returns Wait(timeoutMs): true when
  // it ended within the time-out. Throws AlreadyStarted while a thread is
  // outstanding, EventCreateFailed or ThreadStartFailed when either cannot
  // be made (nothing is left outstanding then).
  bool Start(Routine routine, int32_t timeoutMs) {
    if (started_) throw AlreadyStarted;
    try {
      event_ = std::make_unique<WsAutoResetEvent>();
    } catch (const std::bad_alloc&) {
      throw EventCreateFailed;
    }
    routine_ = routine;
    try {
      thread_ = std::thread(&CWorkerThread::ThreadProc, this);
    } catch (const std::system_error&) {
      event_.reset();
      throw ThreadStartFailed;
    }
    started_ = true;
    return Wait(timeoutMs);
  }

  // Waits up to timeoutMs (negative: without limit, 0: one test) for the
  // routine's Signal. False changes nothing. True joins the thread and
  // closes the event: the end is reported this once. Throws NotStarted when
  // no thread is outstanding.
  bool Wait(int32_t timeoutMs) {
    if (!started_) throw NotStarted;
    if (!event_->Wait(timeoutMs)) return false;
    Finish();
    return true;
  }

  // Sets the event when there is one. The routine's last act.
  void Signal() {
    if (event_) event_->Set();
  }

  // True while a thread was started and its end not yet seen.
  bool IsOutstanding() const { return started_; }

 private:
  void ThreadProc() { (owner_->*routine_)(this); }

  // The thread has signalled, so it only has to return: join it before the
  // event it set is destroyed.
  void Finish() {
    if (thread_.joinable()) thread_.join();
    event_.reset();
    started_ = false;
  }

  Owner* owner_;
  std::unique_ptr<WsAutoResetEvent> event_;
  std::thread thread_;
  bool started_ = false;  // the "thread is not -1" of the owner's flows
  Routine routine_ = nullptr;
};
