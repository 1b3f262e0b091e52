// Status codes of the HTTP library and the progress record of one session.
// Values 0x4000xxxx are states, 0x8000xxxx are errors (negative as signed
// 32-bit numbers). The library throws the error values by value as
// WsStatus, keeps states and errors in WsDownloadProgress::sessionStatus,
// and the manager hands them out as plain integers.
#pragma once

#include <cstdint>

namespace wshttp_detail {
// The error values lie above INT32_MAX; they are stored as their signed
// 32-bit two's-complement equivalents.
constexpr int32_t Code(uint32_t value) { return static_cast<int32_t>(value); }
}  // namespace wshttp_detail

enum WsStatus : int32_t {
  // States.
  WsStatusRequestIdle = wshttp_detail::Code(0x40001001u),     // request has no worker
  WsStatusRequestRunning = wshttp_detail::Code(0x40001002u),  // request's worker still runs
  WsStatusSessionClosed = wshttp_detail::Code(0x40002001u),   // closed after failure/abort
  WsStatusSubmitting = wshttp_detail::Code(0x40002002u),      // opening, connecting, sending
  WsStatusResuming = wshttp_detail::Code(0x40002003u),        // partial target being resumed
  WsStatusReceiving = wshttp_detail::Code(0x40002004u),       // body data arriving
  WsStatusComplete = wshttp_detail::Code(0x40002005u),        // transfer complete

  // Errors.
  WsErrorInvalidHandle = wshttp_detail::Code(0x80001001u),
  WsErrorUnknown = wshttp_detail::Code(0x80001002u),
  WsErrorAlreadyRunning = wshttp_detail::Code(0x80001004u),
  WsErrorAddFailed = wshttp_detail::Code(0x80001005u),
  WsErrorInvalidUrl = wshttp_detail::Code(0x80001006u),
  WsErrorOpenSession = wshttp_detail::Code(0x80001007u),
  WsErrorConnection = wshttp_detail::Code(0x80002001u),
  WsErrorRequestRefused = wshttp_detail::Code(0x80002002u),
  WsErrorSendFailed = wshttp_detail::Code(0x80002003u),
  WsErrorTimeout = wshttp_detail::Code(0x80002005u),
  WsErrorTargetFile = wshttp_detail::Code(0x80002006u),
  WsErrorNotFound = wshttp_detail::Code(0x80002007u),
  WsErrorContentType = wshttp_detail::Code(0x80002008u),
  WsErrorBadRequest = wshttp_detail::Code(0x80002009u),
  WsErrorServer = wshttp_detail::Code(0x8000200au),
  WsErrorHttpStatus = wshttp_detail::Code(0x8000200bu),
  WsErrorProxyAuthentication = wshttp_detail::Code(0x8000200cu),
  WsErrorRequiresIe7 = wshttp_detail::Code(0x8000200du),
  WsErrorRequiresIe8 = wshttp_detail::Code(0x8000200eu),
};

// True for the error values (0x8000xxxx), false for states and 0.
constexpr bool WsIsError(int32_t status) { return status < 0; }

// Progress of one session. GetProgress copies it out whole; the fields
// keep this order.
struct WsDownloadProgress {
  uint64_t bytesReceived = 0;     // body bytes held, partial target file included; resume offset
  uint64_t totalSize = 0;         // Content-Length of the answer plus the bytes held when it came
  uint32_t elapsedMs = 0;         // ms spent receiving, summed over every Submit
  uint32_t secondsRemaining = 0;  // whole seconds still needed at the average rate
  double chunkRate = 0.0;         // bytes per millisecond of the last chunk
  double averageRate = 0.0;       // bytes per second since the current read phase began
  int32_t sessionStatus = 0;      // the session's current WsStatus
};
