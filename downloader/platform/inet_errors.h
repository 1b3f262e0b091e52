// Error numbers of the HTTP transport and its per-thread last error. The
// transport keeps the numbers of the platform internet API the HTTP library
// was written against (12001-12174 for transport failures, a few general
// system codes besides), so the session's mapping of failures to WsStatus
// values reads them unchanged.
#pragma once

#include <cstdint>

namespace dl::platform {

enum InetError : uint32_t {
  kInetOk = 0,
  kInetInvalidHandle = 6,        // the handle (or the session it belongs to) was closed
  kInetNotEnoughMemory = 8,
  kInetInvalidParameter = 87,
  kInetInsufficientBuffer = 122,  // the buffer is too small; the length tells how much is needed
  kInetCancelled = 1223,          // the user declined a prompt

  kInetErrorBase = 12000,
  kInetTimeout = 12002,
  kInetInternalError = 12004,
  kInetInvalidUrl = 12005,
  kInetUnrecognizedScheme = 12006,
  kInetNameNotResolved = 12007,
  kInetOperationCancelled = 12017,
  kInetIncorrectHandleState = 12019,
  kInetCannotConnect = 12029,
  kInetConnectionAborted = 12030,  // the connection ended before the body did
  kInetConnectionReset = 12031,
  kInetForceRetry = 12032,         // a prompt got new credentials: send the request again
  kInetSecCertDateInvalid = 12037,
  kInetSecCertCnInvalid = 12038,   // the certificate does not name the host
  kInetHttpsToHttpOnRedirect = 12040,
  kInetClientAuthCertNeeded = 12044,
  kInetInvalidCa = 12045,          // the certificate chain ends at no trusted authority
  kInetHeaderNotFound = 12150,
  kInetInvalidServerResponse = 12152,
  kInetInvalidHeader = 12153,
  kInetRedirectFailed = 12156,
  kInetSecurityChannelError = 12157,
  kInetSecInvalidCert = 12169,
  kInetSecCertRevoked = 12170,
  kInetErrorLast = 12174,
};

// The calling thread's last error, as the transport left it.
uint32_t inet_last_error();
void set_inet_last_error(uint32_t error);

// True for the transport's own failure range (above 12000, at most 12174).
constexpr bool is_inet_transport_error(uint32_t error) {
  return error > kInetErrorBase && error <= kInetErrorLast;
}

}  // namespace dl::platform
