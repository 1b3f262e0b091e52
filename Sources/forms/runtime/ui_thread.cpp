// The UI thread's queue, timers, the library's own loop thread, manual mode
// for tests, and the stop at unload.
#include "forms/runtime/ui_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/clock.h"
#include "platform/exit_handler.h"

namespace crvn::forms {

namespace {

std::atomic<bool (*)()> g_host_loop_probe{nullptr};

// Runs one piece of UI work; nothing it throws leaves the loop.
void run_guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "CRVN2: window work failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "CRVN2: window work failed\n");
  }
}

// Waits until done() or until polls x poll_ms of real time have passed.
// The condition variable is also woken by every finished invoke(), so the
// polls are a deadline, not a count of wake-ups.
template <class Done>
void wait_polls(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int polls, int poll_ms, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(polls) * poll_ms);
  cv.wait_until(lock, deadline, done);
}

}  // namespace

UiThread::~UiThread() {
  if (thread_.joinable()) thread_.detach();
}

bool UiThread::on_ui_thread() const {
  std::lock_guard<std::mutex> lock(mu_);
  return have_ui_ && ui_id_ == std::this_thread::get_id();
}

size_t UiThread::queued() const {
  std::lock_guard<std::mutex> lock(mu_);
  return queue_.size();
}

bool UiThread::running() const {
  std::lock_guard<std::mutex> lock(mu_);
  return have_ui_;
}

bool UiThread::manual() const {
  std::lock_guard<std::mutex> lock(mu_);
  return manual_;
}

UiLoop* UiThread::loop() const {
  std::lock_guard<std::mutex> lock(mu_);
  return loop_;
}

void UiThread::ensure_started_locked(std::unique_lock<std::mutex>& lock) {
  if (have_ui_ || manual_ || stopped_) return;
  bool (*probe)() = g_host_loop_probe.load(std::memory_order_acquire);
  if (probe != nullptr && !probed_) {
    // The host may run a loop of its own that should serve the windows.
    lock.unlock();
    const bool defer = probe();
    lock.lock();
    if (defer) return;  // the work waits for the first call outside the load entry
    probed_ = true;
    if (have_ui_ || manual_ || stopped_) return;
  }
  quit_ = false;
  exited_ = false;
  thread_ = std::thread([this] { thread_main(); });
  ui_id_ = thread_.get_id();
  have_ui_ = true;
}

void UiThread::wake_locked() {
  cv_.notify_all();
  if (loop_ != nullptr) loop_->wake();
}

void UiThread::post(std::function<void()> fn) {
  if (!fn) return;
  std::unique_lock<std::mutex> lock(mu_);
  if (stopped_) return;
  queue_.push_back(std::move(fn));
  ensure_started_locked(lock);
  wake_locked();
}

void UiThread::post_to(std::weak_ptr<void> target, std::function<void()> fn) {
  if (!fn) return;
  post([target = std::move(target), fn = std::move(fn)] {
    if (target.expired()) return;  // the window went meanwhile
    fn();
  });
}

bool UiThread::invoke(const std::function<void()>& fn) {
  if (!fn) return true;
  if (on_ui_thread()) {
    fn();
    return true;
  }
  struct Call {
    std::function<void()> fn;
    bool done = false;
  };
  auto call = std::make_shared<Call>();
  call->fn = fn;
  std::unique_lock<std::mutex> lock(mu_);
  if (stopped_) return false;
  ensure_started_locked(lock);
  if (have_ui_ && ui_id_ == std::this_thread::get_id()) {
    // The host's loop was attached just now, and this is its thread.
    lock.unlock();
    fn();
    return true;
  }
  queue_.push_back([this, call] {
    run_guarded(call->fn);
    // Before the caller goes on (and perhaps exits).
    refresh_exit_handler_here();
    std::lock_guard<std::mutex> l(mu_);
    call->done = true;
    done_cv_.notify_all();
  });
  ensure_started_locked(lock);
  wake_locked();
  done_cv_.wait(lock, [&] { return call->done || stopped_; });
  return call->done;
}

int64_t UiThread::start_timer(int interval_ms, std::function<void()> fn) {
  const int64_t interval_ns = int64_t(interval_ms < 1 ? 1 : interval_ms) * 1000000;
  const int64_t now = platform::clock().now_ns();
  std::unique_lock<std::mutex> lock(mu_);
  const int64_t id = next_timer_id_++;
  ++timers_started_;
  timers_[id] = TimerEntry{interval_ns, now + interval_ns, std::make_shared<std::function<void()>>(std::move(fn))};
  ensure_started_locked(lock);
  wake_locked();
  return id;
}

void UiThread::cancel_timer(int64_t id) {
  std::lock_guard<std::mutex> lock(mu_);
  timers_.erase(id);
}

std::optional<int64_t> UiThread::next_due_ns() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::optional<int64_t> due;
  for (const auto& [id, t] : timers_) {
    if (!due || t.due_ns < *due) due = t.due_ns;
  }
  return due;
}

int UiThread::run_pending() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (quiet_) return 0;
    batch.swap(queue_);
  }
  int n = 0;
  for (auto& fn : batch) {
    run_guarded(fn);
    ++n;
  }
  // Every timer due now fires once, earliest first; one that a handler
  // cancelled or restarted meanwhile is skipped.
  const int64_t now = platform::clock().now_ns();
  std::vector<std::pair<int64_t, int64_t>> due;  // (due, id)
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [id, t] : timers_) {
      if (t.due_ns <= now) due.emplace_back(t.due_ns, id);
    }
  }
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    std::shared_ptr<std::function<void()>> fn;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (quiet_) break;
      auto it = timers_.find(id);
      if (it == timers_.end() || it->second.due_ns != when) continue;
      TimerEntry& t = it->second;
      t.due_ns = t.due_ns + t.interval_ns > now ? t.due_ns + t.interval_ns : now + t.interval_ns;
      fn = t.fn;
    }
    run_guarded(*fn);
    ++n;
  }
  if (n > 0) refresh_exit_handler_here();
  return n;
}

void UiThread::refresh_exit_handler_here() {
  // The work may have made objects (Qt's, on the library's own thread)
  // whose destructors the exit would run before the library's handler.
  bool own_thread = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    own_thread = !manual_ && have_ui_ && ui_id_ == std::this_thread::get_id() && library_thread_locked();
  }
  if (own_thread) platform::refresh_exit_handler();
}

void UiThread::thread_main() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!quit_) {
    if (loop_ != nullptr) {
      UiLoop* l = loop_;
      lock.unlock();
      l->run();  // the view module's loop serves the work until it quits
      lock.lock();
      if (quit_) {
        lock.unlock();
        l->finish();
        lock.lock();
        loop_ = nullptr;
        break;
      }
      if (loop_ == l) loop_ = nullptr;  // it ended on its own: serve again here
      continue;
    }
    const int64_t now = platform::clock().now_ns();
    bool timer_due = false;
    int64_t next = INT64_MAX;
    for (const auto& [id, t] : timers_) {
      if (t.due_ns <= now) timer_due = true;
      if (t.due_ns < next) next = t.due_ns;
    }
    if (!queue_.empty() || timer_due) {
      lock.unlock();
      run_pending();
      lock.lock();
      continue;
    }
    if (next == INT64_MAX) {
      cv_.wait(lock);
    } else {
      cv_.wait_for(lock, std::chrono::nanoseconds(next - now));
    }
  }
  exited_ = true;
  done_cv_.notify_all();
}

void UiThread::attach_loop(UiLoop* loop) {
  std::lock_guard<std::mutex> lock(mu_);
  loop_ = loop;
  host_loop_ = false;
  cv_.notify_all();
}

void UiThread::attach_host_loop(UiLoop* loop, std::thread::id ui_id) {
  std::lock_guard<std::mutex> lock(mu_);
  loop_ = loop;
  host_loop_ = loop != nullptr;
  // Asked now: a host's loop may be gone with the host's application by
  // the time the exit asks.
  loop_owned_ = loop != nullptr && loop->library_owned();
  if (loop != nullptr && !manual_) {
    ui_id_ = ui_id;
    have_ui_ = true;
  }
  if (loop != nullptr) loop->wake();
}

void UiThread::set_host_loop_probe(bool (*probe)()) { g_host_loop_probe.store(probe, std::memory_order_release); }

bool UiThread::stop(std::function<void()> final, int polls, int poll_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  const bool here = have_ui_ && ui_id_ == std::this_thread::get_id();
  if (host_loop_ && !here && !manual_) {
    // The host's loop serves the windows: the final step goes there.
    auto done = std::make_shared<bool>(false);
    queue_.push_back([this, done, final = std::move(final)] {
      if (final) run_guarded(final);
      std::lock_guard<std::mutex> l(mu_);
      *done = true;
      done_cv_.notify_all();
    });
    wake_locked();
    wait_polls(done_cv_, lock, polls, poll_ms, [&] { return *done; });
    if (!*done) {
      // The host's GUI thread did not come back (busy, or waiting for this
      // very unload): the windows stay, inert (abandon).
      lock.unlock();
      abandon();
      return false;
    }
    UiLoop* loop = loop_;
    loop_ = nullptr;
    host_loop_ = false;
    have_ui_ = false;
    probed_ = false;
    // The host's loop serves nothing of ours any more. Its quit waits until
    // the host's GUI thread is back out of our code, which may need this
    // lock on its way.
    lock.unlock();
    loop->quit();
    return true;
  }
  if (manual_ || !have_ui_ || here || !thread_.joinable()) {
    // Nobody else serves the windows (or we are the one who does): the
    // rest of the work and the final step run here.
    lock.unlock();
    if (manual_ || here) run_pending();
    if (final) run_guarded(final);
    lock.lock();
    if (host_loop_) {
      if (loop_ != nullptr) loop_->quit();
      loop_ = nullptr;
      host_loop_ = false;
      have_ui_ = false;
      probed_ = false;
    } else if (!manual_ && thread_.joinable()) {
      // Unloaded from a window's own work: the thread ends after it.
      quit_ = true;
      cv_.notify_all();
      thread_.detach();
      have_ui_ = false;
    } else if (!manual_ && loop_ == nullptr) {
      have_ui_ = false;
    }
    return true;
  }
  if (final) queue_.push_back(std::move(final));
  queue_.push_back([this] {
    std::lock_guard<std::mutex> l(mu_);
    quit_ = true;
    if (loop_ != nullptr) loop_->quit();
  });
  wake_locked();
  wait_polls(done_cv_, lock, polls, poll_ms, [this] { return exited_; });
  if (!exited_) {
    // Still busy (a window's work that does not return): leave it be, and
    // take no more work.
    stopped_ = true;
    done_cv_.notify_all();
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  lock.lock();
  have_ui_ = false;
  loop_ = nullptr;
  probed_ = false;
  queue_.clear();
  return true;
}

void UiThread::abandon() {
  std::unique_lock<std::mutex> lock(mu_);
  if (!host_loop_ || manual_) return;  // the library's own thread: left as it is
  stopped_ = true;
  done_cv_.notify_all();
  // Its loop is detached and the windows it shows left inert, so that once
  // the host's GUI thread runs events again nothing calls into the
  // library, which may be unmapped by then.
  UiLoop* loop = loop_;
  loop_ = nullptr;
  host_loop_ = false;
  have_ui_ = false;
  lock.unlock();
  if (loop != nullptr) loop->abandon();
}

void UiThread::quiet_for_exit(int polls, int poll_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  stopped_ = true;
  done_cv_.notify_all();  // invoke() callers give up
  const bool own_thread = have_ui_ && !manual_ && library_thread_locked();
  if (!own_thread || ui_id_ == std::this_thread::get_id()) {
    quiet_ = true;
    return;
  }
  // First in line: the thread parks as soon as the work it runs returns,
  // in whichever loop (its own or a modal one of the views) it is.
  queue_.push_front([this] {
    if (UiLoop* loop = this->loop()) loop->before_exit();
    std::unique_lock<std::mutex> l(mu_);
    quiet_ = true;
    parked_ = true;
    done_cv_.notify_all();
    for (;;) cv_.wait(l);  // the exit ends this thread
  });
  wake_locked();
  wait_polls(done_cv_, lock, polls, poll_ms, [this] { return parked_ || exited_; });
  quiet_ = true;
  if (thread_.joinable()) thread_.detach();
}

bool UiThread::library_thread_locked() const {
  if (host_loop_) return loop_owned_;
  return thread_.joinable();
}

void UiThread::enter_manual_mode() {
  std::lock_guard<std::mutex> lock(mu_);
  manual_ = true;
  have_ui_ = true;
  stopped_ = false;
  ui_id_ = std::this_thread::get_id();
}

void UiThread::leave_manual_mode() {
  std::lock_guard<std::mutex> lock(mu_);
  manual_ = false;
  have_ui_ = false;
  queue_.clear();
  timers_.clear();
  done_cv_.notify_all();
}

bool UiThread::wait_for_work(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  const uint64_t started = timers_started_;
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                      [&] { return !queue_.empty() || timers_started_ != started; });
}

}  // namespace crvn::forms
