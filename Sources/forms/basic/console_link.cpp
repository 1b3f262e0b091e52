// The console link's reader thread, its lifecycle and the block sender.
#include "forms/basic/console_link.h"

#include <algorithm>

#include "core/commands/simulation_state.h"
#include "forms/board_api.h"
#include "platform/clock.h"
#include "platform/load_object.h"

namespace crvn::forms::basic {

namespace {

constexpr int64_t kIdleSleepMs = 50;        // reader inactive
constexpr int64_t kFailedPollSleepMs = 100; // a poll that did not succeed
// Longer pauses are taken in slices, so that a stop is seen within one
// slice: the window's close and the library's unload wait for the reader.
constexpr int64_t kPauseSliceMs = 10;
constexpr int32_t kHalfRing = kRingSize / 2;

int32_t free_space(const uint8_t* buffer) { return int32_t(buffer[0]) << 8 | buffer[1]; }

}  // namespace

namespace {

// Kept until the unload: other processes share it and the window may need
// it until then.
platform::LoadObject<platform::NamedMutex> g_fifo_mutex{[] { return new platform::NamedMutex("FIFOMutex"); }};

}  // namespace

platform::NamedMutex& FifoMutex() { return g_fifo_mutex.get(); }

ConsoleLink::~ConsoleLink() { StopConsoleReader(); }

int32_t ConsoleLink::PopUnderLock(uint8_t* out, int32_t max) {
  int32_t n = 0;
  while (n < max && ring_.RingCount() > 0) {
    std::lock_guard<std::mutex> hold(lock_);
    if (ring_.RingCount() == 0) break;
    out[n++] = ring_.ConsoleRingPop();
  }
  return n;
}

void ConsoleLink::ResetUnderLock() {
  std::lock_guard<std::mutex> hold(lock_);
  ring_.ResetConsoleRing();
}

void ConsoleLink::StartConsoleReader() {
  if (reader_.joinable()) {
    if (stop_.load() == 0) return;  // one reader per ring
    reader_.join();
  }
  FifoMutex();
  stop_.store(0);
  reader_ = std::thread([this] { ConsoleReaderThread(); });
}

void ConsoleLink::StopConsoleReader() {
  stop_.store(1);
  // A reader inside a board transfer ends when the transfer's own time-outs
  // run out; it is joined so that no second reader ever fills the ring.
  if (reader_.joinable()) reader_.join();
}

void ConsoleLink::reader_sleep(int64_t ms) {
  platform::Clock& c = reader_clock_ ? *reader_clock_ : platform::clock();
  if (ms <= kPauseSliceMs) {
    c.sleep_ms(ms);
    return;
  }
  for (int64_t left = ms; left > 0 && stop_.load() == 0; left -= kPauseSliceMs) c.sleep_ms(std::min(left, kPauseSliceMs));
}

bool ConsoleLink::PollOnce() {
  uint8_t buffer[kConsoleBufferSize] = {};
  if (board().BasicControl(kConsoleRead, buffer) != 1) {
    reader_sleep(kFailedPollSleepMs);
    return false;
  }
  const int n = std::min<int>(buffer[0], kConsoleReadMax);
  if (n == 0) return false;
  std::lock_guard<std::mutex> hold(lock_);
  for (int i = 1; i <= n; ++i) ring_.ConsoleRingPush(buffer[i]);
  return true;
}

void ConsoleLink::ConsoleReaderThread() {
  while (stop_.load() == 0) {
    if (active_.load() == 0) {
      reader_sleep(kIdleSleepMs);
      continue;
    }
    // Drain the board as long as it has something, but stop at once when
    // the window hides or closes.
    while (PollOnce() && active_.load() != 0 && stop_.load() == 0) {
    }
    const int32_t held = ring_.RingCount();
    reader_sleep(held > kHalfRing || held == 0 ? 1 : 0);
  }
}

int32_t ConsoleLink::SendConsoleBytes(int32_t length, const uint8_t* bytes) {
  if (simulating()) return 1;  // the simulated board takes everything
  uint8_t buffer[kConsoleBufferSize] = {};
  if (board().BasicControl(kConsoleWrite, buffer) != 1) return 0;
  int32_t free = free_space(buffer);
  int64_t deadline = platform::now_ms() + kSendStallMs;
  int32_t next = 0;
  while (next < length) {
    int n = 0;
    while (free > 0 && n < kConsoleChunkMax && next < length) {
      buffer[1 + n++] = bytes[next++];
      --free;
      deadline = platform::now_ms() + kSendStallMs;
    }
    buffer[0] = uint8_t(n);
    if (board().BasicControl(kConsoleWrite, buffer) != 1) return 0;
    free = free_space(buffer);
    // Only a send with bytes still waiting can stall: the last chunk's
    // acceptance is success however long its transfer took.
    if (next < length && platform::now_ms() >= deadline) return 0;
  }
  return 1;
}

ConsoleLink& console_link() {
  static ConsoleLink link;
  return link;
}

}  // namespace crvn::forms::basic
