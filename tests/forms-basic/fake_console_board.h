// A fake board for the console link: answers BasicControl reads from queued
// blocks and records every send chunk; the free space it reports comes from
// a rule the test sets. Installs itself as the board table for its scope.
// Only BasicControl is filled in; the console never calls anything else.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "forms/board_api.h"

namespace crvn::testing {

class FakeConsoleBoard {
 public:
  FakeConsoleBoard() {
    instance() = this;
    api_.BasicControl = &FakeConsoleBoard::basic_control;
    forms::SetBoardApiForTesting(&api_);
  }
  ~FakeConsoleBoard() {
    forms::SetBoardApiForTesting(nullptr);
    instance() = nullptr;
  }
  FakeConsoleBoard(const FakeConsoleBoard&) = delete;
  FakeConsoleBoard& operator=(const FakeConsoleBoard&) = delete;

  // Console output the board will hand out, in blocks of at most 61 bytes.
  void queue_output(const std::string& bytes) {
    std::lock_guard<std::mutex> l(mu_);
    for (size_t i = 0; i < bytes.size(); i += 61) reads_.push_back(bytes.substr(i, 61));
  }
  void set_read_result(int32_t r) {
    std::lock_guard<std::mutex> l(mu_);
    read_result_ = r;
  }
  void set_send_result(int32_t r) {
    std::lock_guard<std::mutex> l(mu_);
    send_result_ = r;
  }
  // The free space reported after each send (called with the chunk's size;
  // 0 for the free-space query), outside the fake's lock.
  void set_free_rule(std::function<int32_t(size_t chunk)> rule) {
    std::lock_guard<std::mutex> l(mu_);
    free_rule_ = std::move(rule);
  }
  // Reads from any other thread get nothing (a window test keeps the
  // console reader away from what the window collects itself).
  void answer_reads_only_on(std::thread::id id) {
    std::lock_guard<std::mutex> l(mu_);
    only_thread_ = id;
  }
  // Called at each read before the answer (outside the fake's lock).
  void set_on_read(std::function<void()> hook) {
    std::lock_guard<std::mutex> l(mu_);
    on_read_ = std::move(hook);
  }

  int reads() const {
    std::lock_guard<std::mutex> l(mu_);
    return read_calls_;
  }
  int max_concurrent_reads() const {
    std::lock_guard<std::mutex> l(mu_);
    return max_in_read_;
  }
  // Every send call's chunk (the free-space query is an empty chunk).
  std::vector<std::string> chunks() const {
    std::lock_guard<std::mutex> l(mu_);
    return chunks_;
  }
  std::string sent() const {
    std::lock_guard<std::mutex> l(mu_);
    std::string all;
    for (const auto& c : chunks_) all += c;
    return all;
  }
  void clear_chunks() {
    std::lock_guard<std::mutex> l(mu_);
    chunks_.clear();
  }
  // Waits (no time limit; the test's own time-out catches a hang) until the
  // board has answered n reads in all.
  void wait_for_reads(int n) {
    std::unique_lock<std::mutex> l(mu_);
    cv_.wait(l, [&] { return read_calls_ >= n; });
  }

 private:
  static FakeConsoleBoard*& instance() {
    static FakeConsoleBoard* p = nullptr;
    return p;
  }
  static int32_t basic_control(int32_t kind, uint8_t* buffer) { return instance()->answer(kind, buffer); }

  int32_t answer(int32_t kind, uint8_t* buffer) {
    if (kind == 0) return read(buffer);
    const size_t n = buffer[0];
    std::function<int32_t(size_t)> rule;
    {
      std::lock_guard<std::mutex> l(mu_);
      chunks_.emplace_back(reinterpret_cast<const char*>(buffer + 1), n);
      cv_.notify_all();
      if (send_result_ != 1) return send_result_;
      rule = free_rule_;
    }
    const int32_t free = rule ? rule(n) : 1000;  // the rule may call the fake
    buffer[0] = uint8_t(free >> 8);
    buffer[1] = uint8_t(free);
    return 1;
  }

  int32_t read(uint8_t* buffer) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> l(mu_);
      ++read_calls_;
      if (++in_read_ > max_in_read_) max_in_read_ = in_read_;
      hook = on_read_;
    }
    if (hook) hook();
    std::lock_guard<std::mutex> l(mu_);
    --in_read_;
    buffer[0] = 0;
    int32_t r = read_result_;
    const bool served = only_thread_ == std::thread::id() || only_thread_ == std::this_thread::get_id();
    if (r == 1 && served && !reads_.empty()) {
      const std::string block = reads_.front();
      reads_.pop_front();
      buffer[0] = uint8_t(block.size());
      for (size_t i = 0; i < block.size(); ++i) buffer[1 + i] = uint8_t(block[i]);
    }
    cv_.notify_all();
    return r;
  }

  forms::BoardApi api_{};
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> reads_;
  std::vector<std::string> chunks_;
  std::function<int32_t(size_t)> free_rule_;
  std::function<void()> on_read_;
  std::thread::id only_thread_;
  int32_t read_result_ = 1;
  int32_t send_result_ = 1;
  int read_calls_ = 0;
  int in_read_ = 0;
  int max_in_read_ = 0;
};

}  // namespace crvn::testing
