// The one thread that owns every library window. Other threads hand work to
// it: post() queues and never waits; invoke() waits for the work to be done
// and runs it at once when called on the UI thread itself. Work posted for
// a window carries the window's token and is dropped once the window is
// gone. Timers are due in the library clock's time.
//
// Which thread it is: in production the library starts a thread of its own
// the first time there is work (a loop of queued work and timers, or the
// view module's event loop once views are in use, see UiLoop). In tests,
// manual mode makes the test's thread the UI thread: nothing runs until the
// test calls run_pending(), and timers follow the fake clock.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace crvn::forms {

// An event loop that serves the UI thread's work on its own thread (the view
// module's Qt loop). Once attached, the UI thread is the loop's thread.
class UiLoop {
 public:
  virtual ~UiLoop() = default;
  // From any thread: work was posted or the next timer moved; the loop must
  // call UiThread::run_pending() on its thread soon, and again when
  // next_due_ns() comes.
  virtual void wake() = 0;
  // Runs the loop on the calling thread until quit(). Only for a loop run
  // by the library's own thread.
  virtual void run() = 0;
  // From the loop's thread: makes run() return.
  virtual void quit() = 0;
  // From the unloading thread, when the loop's thread (a host's GUI thread)
  // did not come back within the unload's wait: like quit(), and the
  // windows it shows are left so that none calls into the library again
  // (the library may be unmapped before that thread runs events).
  virtual void abandon() { quit(); }
  // On the loop's thread, after run() returned for good at unload (the
  // library's own thread is about to end): releases what the loop holds.
  virtual void finish() {}
  // On the loop's thread at process exit, before the thread parks for good:
  // stops what the exit would otherwise stop from another thread.
  virtual void before_exit() {}
  // An attached loop that runs on a thread of the library's (the view
  // module's own Qt thread) rather than the host's: like the library's own
  // thread, its work moves the exit handler to the front and it is parked
  // at process exit.
  virtual bool library_owned() const { return false; }
};

class UiThread {
 public:
  UiThread() = default;
  ~UiThread();
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  // Queues fn; never waits. Starts the library's UI thread when none runs.
  void post(std::function<void()> fn);
  // The same for work on a window: dropped when target has expired by the
  // time it would run.
  void post_to(std::weak_ptr<void> target, std::function<void()> fn);
  // Runs fn on the UI thread and waits until it returned; on the UI thread
  // it runs inline. False (fn not run) once the UI thread has stopped.
  bool invoke(const std::function<void()>& fn);
  // True on the UI thread.
  bool on_ui_thread() const;
  // True once a UI thread exists (started, attached or manual).
  bool running() const;
  // Work items queued and not yet run (timers not counted).
  size_t queued() const;

  // Calls fn on the UI thread every interval_ms (at least 1) from now;
  // returns the timer's id (never 0). A timer fires once per period however
  // late it runs.
  int64_t start_timer(int interval_ms, std::function<void()> fn);
  void cancel_timer(int64_t id);
  // When the next timer is due (library clock, ns); none without timers.
  std::optional<int64_t> next_due_ns() const;

  // Runs the work queued so far and every timer now due, on the calling
  // thread (the UI thread). Returns how many items ran.
  int run_pending();

  // The view module's loop takes over serving the work. On the library's own
  // thread (from its work) the loop runs there; a loop of the host's (its
  // GUI thread, ui_id) serves the work from then on instead of a thread of
  // ours. Null detaches it.
  void attach_loop(UiLoop* loop);
  void attach_host_loop(UiLoop* loop, std::thread::id ui_id);
  // Asked before the library would start a thread of its own: may attach
  // the host's loop instead (the forms layer sets it: the host runs a Qt
  // application), or return true to start nothing yet (inside the load
  // entry, where that loop cannot be reached). One probe for every UiThread
  // of the load: a UiThread made after the call asks it too.
  static void set_host_loop_probe(bool (*probe)());
  UiLoop* loop() const;

  // Unload: runs final on the UI thread after everything queued, then ends
  // the library's own thread (or detaches from the loop), waiting at most
  // polls x poll_ms. True when it ended in time; false leaves it running.
  // On the UI thread, in manual mode or with no thread started, final runs
  // inline.
  bool stop(std::function<void()> final, int polls, int poll_ms);
  // Unload that could not end the windows (a thread of the library outlived
  // its budget, or the UI thread did not come back): when a host's loop
  // serves them, it takes no more work and the loop is detached and
  // abandoned (UiLoop::abandon), so that the host's GUI thread calls nothing
  // of the library any more. The library's own thread is left as it is.
  void abandon();
  // Process exit: takes no more work and runs nothing more. The library's
  // own thread is parked (waiting at most polls x poll_ms for it to get
  // there) and stays parked until the exit ends it; a host's loop is left
  // to the host and finds nothing to run. Nothing is destroyed or joined.
  void quiet_for_exit(int polls, int poll_ms);

  // ---- tests ----
  // The calling thread becomes the UI thread; nothing runs by itself.
  void enter_manual_mode();
  // Back to production: pending work and timers are dropped.
  void leave_manual_mode();
  bool manual() const;
  // Waits (at most timeout_ms of real time) until work is queued or a timer
  // is started; for a manual-mode test that lets another thread invoke.
  bool wait_for_work(int timeout_ms);

 private:
  struct TimerEntry {
    int64_t interval_ns;
    int64_t due_ns;
    std::shared_ptr<std::function<void()>> fn;
  };
  void ensure_started_locked(std::unique_lock<std::mutex>& lock);
  void wake_locked();
  void thread_main();
  void refresh_exit_handler_here();
  // The UI thread is the library's (its own, or the view module's Qt
  // thread), not the host's. mu_ held.
  bool library_thread_locked() const;

  mutable std::mutex mu_;
  std::condition_variable cv_;       // the own thread's loop waits here
  std::condition_variable done_cv_;  // invoke() waits here
  std::deque<std::function<void()>> queue_;
  uint64_t timers_started_ = 0;
  std::map<int64_t, TimerEntry> timers_;
  int64_t next_timer_id_ = 1;
  std::thread thread_;
  std::thread::id ui_id_;
  bool have_ui_ = false;
  bool manual_ = false;
  bool stopped_ = false;
  bool quit_ = false;
  bool exited_ = false;
  UiLoop* loop_ = nullptr;
  bool host_loop_ = false;
  bool loop_owned_ = false;  // the attached loop runs on a thread of the library's
  bool probed_ = false;
  bool quiet_ = false;   // process exit: nothing runs any more
  bool parked_ = false;  // the own thread reached its park
};

// The library's UI thread.
UiThread& ui_thread();

}  // namespace crvn::forms
