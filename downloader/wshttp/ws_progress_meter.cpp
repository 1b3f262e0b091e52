// Rate and time figures of the read phase.
#include "wshttp/ws_progress_meter.h"

#include <cmath>

WsReadPhase WsBeginReadPhase(const WsDownloadProgress& progress, uint32_t now) {
  WsReadPhase phase;
  phase.startTick = now;
  phase.lastTick = now;
  phase.startOffset = progress.bytesReceived;
  return phase;
}

void WsAccountChunk(WsDownloadProgress& progress, WsReadPhase& phase, uint32_t n, uint32_t now) {
  progress.sessionStatus = WsStatusReceiving;
  progress.bytesReceived += n;

  uint32_t dt = now - phase.lastTick;
  phase.lastTick = now;
  progress.elapsedMs += dt;
  if (dt == 0) dt = 1;
  progress.chunkRate = static_cast<double>(n) / dt;

  const double seconds = static_cast<uint32_t>(now - phase.startTick) / 1000.0;
  const uint64_t phaseBytes = progress.bytesReceived - phase.startOffset;
  progress.averageRate = static_cast<double>(phaseBytes) / seconds;

  // Clamped rather than wrapped: more bytes than announced leave nothing to
  // wait for, and an estimate beyond 32 bits stays at the largest one.
  const uint64_t left =
      progress.totalSize > progress.bytesReceived ? progress.totalSize - progress.bytesReceived : 0;
  const double remaining = static_cast<double>(left) / progress.averageRate;
  if (!std::isfinite(remaining) || remaining <= 0.0)
    progress.secondsRemaining = 0;
  else if (remaining >= static_cast<double>(UINT32_MAX))
    progress.secondsRemaining = UINT32_MAX;
  else
    progress.secondsRemaining = static_cast<uint32_t>(remaining);
}
