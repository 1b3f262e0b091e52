// The library's side of the byte link to the board's BASIC interpreter: the
// receive ring with its lock, the reader thread that polls the board into
// the ring while the console window is shown, and the block sender that
// pushes bytes into the board's console input in chunks that fit the free
// space the board reports. Both sides reach the board only through the
// board table (forms::board().BasicControl), so through the board mutex.
//
// The console window drives the link from its thread: shown -> the reader
// polls; hidden -> it idles; closed -> it is stopped and joined, so a new
// reader never starts beside an old one and the lock outlives the reader.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "forms/basic/console_ring.h"
#include "platform/clock.h"
#include "platform/named_mutex.h"

namespace crvn::forms::basic {

// Console transfer kinds of BasicControl and their limits.
constexpr int32_t kConsoleRead = 0;
constexpr int32_t kConsoleWrite = 1;
constexpr int kConsoleBufferSize = 64;
constexpr int kConsoleReadMax = 61;   // bytes one read can carry
constexpr int kConsoleChunkMax = 59;  // bytes one send can carry
constexpr int64_t kSendStallMs = 500; // a send fails when the board takes nothing this long

// The cross-process mutex "FIFOMutex", created (not owned) the first time a
// reader starts and kept for the life of the process.
platform::NamedMutex& FifoMutex();

class ConsoleLink {
 public:
  // reader_clock: what the reader sleeps on (null: the library clock, read
  // at each pause); a test may keep the reader off its virtual time.
  explicit ConsoleLink(platform::Clock* reader_clock = nullptr) : reader_clock_(reader_clock) {}
  // Stops and joins the reader before the lock and the ring go.
  ~ConsoleLink();
  ConsoleLink(const ConsoleLink&) = delete;
  ConsoleLink& operator=(const ConsoleLink&) = delete;

  // The ring; push, pop and reset only with ConsoleLock() held.
  ConsoleRing& ring() { return ring_; }
  std::mutex& ConsoleLock() { return lock_; }

  // Pops at most max bytes (fewer when the ring holds fewer), taking the
  // lock for each byte, so the reader is never kept out for long.
  int32_t PopUnderLock(uint8_t* out, int32_t max);
  // ResetConsoleRing with the lock held.
  void ResetUnderLock();

  // Creates "FIFOMutex" the first time, clears the stop flag and starts the
  // reader. Joins a reader that was asked to stop but not yet joined first.
  // Does nothing when a reader runs.
  void StartConsoleReader();
  // Asks the reader to end and waits until it has: the window's close.
  void StopConsoleReader();
  // True while a started reader has not been stopped.
  bool ReaderStarted() const { return reader_.joinable(); }

  // The reader polls only while this is set (window shown, no "Load RAM").
  void SetReaderActive(bool active) { active_.store(active ? 1 : 0); }
  bool ReaderActive() const { return active_.load() != 0; }

  // Sends length bytes into the board's console input: 1 when the board
  // accepted every byte, 0 when a transfer failed or the board took no byte
  // for 500 ms while bytes remained. In simulation it succeeds at once.
  int32_t SendConsoleBytes(int32_t length, const uint8_t* bytes);

 private:
  void ConsoleReaderThread();
  // One poll: true when it pushed bytes (the reader then polls again).
  bool PollOnce();

  void reader_sleep(int64_t ms);

  platform::Clock* reader_clock_;
  ConsoleRing ring_;
  std::mutex lock_;
  std::thread reader_;
  std::atomic<int32_t> active_{0};
  std::atomic<int32_t> stop_{0};
};

// The process's one console link.
ConsoleLink& console_link();

}  // namespace crvn::forms::basic
