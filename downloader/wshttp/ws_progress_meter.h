// The rate and time figures of a session's read phase: each chunk adds its
// bytes and the milliseconds since the previous chunk, and sets the chunk
// rate, the average rate of the phase and the seconds still needed. Tick
// counts are unsigned 32-bit milliseconds, so a wrap of the counter is
// harmless.
#pragma once

#include <cstdint>

#include "wshttp/ws_status.h"

struct WsReadPhase {
  uint32_t startTick = 0;    // when the read phase began
  uint32_t lastTick = 0;     // when the previous chunk arrived
  uint64_t startOffset = 0;  // bytes held when the read phase began
};

// Starts a read phase at now.
WsReadPhase WsBeginReadPhase(const WsDownloadProgress& progress, uint32_t now);

// Accounts for a chunk of n bytes that arrived at now: sessionStatus
// Receiving, bytesReceived += n, elapsedMs += the ticks since the previous
// chunk, chunkRate = n per tick (at least one tick), averageRate = bytes of
// the phase per second of it. secondsRemaining is the bytes still to come
// at the average rate, truncated; 0 when the rate is not finite (within
// the phase's first tick) or nothing is left, and at most UINT32_MAX.
void WsAccountChunk(WsDownloadProgress& progress, WsReadPhase& phase, uint32_t n, uint32_t now);
