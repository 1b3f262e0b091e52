// The plain handle functions of the HTTP library: what the application, the
// download dialog and the closing report call. Each forwards to the
// library-wide request manager and returns its result unchanged: 0, a
// WsStatus state (0x4000xxxx) or a WsStatus error (0x8000xxxx, negative).
// None throws. Texts are NUL-terminated byte strings; a null text (other
// than the path of WsHttpSetStreamToFile) or a null out-pointer is refused
// with WsErrorUnknown without reaching the manager. Out-parameters are
// written only on success (WsHttpOpen stores 0 on failure).
//
// Threads: call them from one thread (the interface thread); a transfer
// runs on its request's own worker thread.
#pragma once

#include <cstdint>

#include "wshttp/ws_generic_manager.h"
#include "wshttp/ws_status.h"

// Creates a request whose user agent carries product + " " + version;
// handles count from 1 and are never reused. WsErrorAddFailed when no
// handle can be issued.
int32_t WsHttpOpen(const char* product, const char* version, RequestHandle* handle) noexcept;
// Deletes the request; an outstanding transfer is aborted and awaited.
int32_t WsHttpClose(RequestHandle handle) noexcept;
// Aborts and awaits the transfer and empties the query parameters; the
// handle stays open.
int32_t WsHttpCancel(RequestHandle handle) noexcept;
// Starts the transfer. timeoutMs 0 returns at once with 0; otherwise waits
// up to timeoutMs (negative: without limit) and returns 0, the transfer's
// failure, or WsErrorTimeout after aborting and awaiting it.
// WsErrorAlreadyRunning while a transfer is outstanding.
int32_t WsHttpSubmit(RequestHandle handle, int32_t timeoutMs) noexcept;
// Waits up to timeoutMs: WsStatusRequestRunning while the transfer runs,
// then once 0 or its failure, then WsStatusRequestIdle.
int32_t WsHttpCheck(RequestHandle handle, int32_t timeoutMs) noexcept;
// Five fields of one consistent copy of the progress record.
int32_t WsHttpGetDownloadProgress(RequestHandle handle, int32_t* sessionStatus,
                                  uint64_t* bytesReceived, uint64_t* totalSize,
                                  uint32_t* elapsedMs, uint32_t* secondsRemaining) noexcept;
// Streams the body into path; a null path takes the form without a path
// (which also empties the stored path).
int32_t WsHttpSetStreamToFile(RequestHandle handle, bool enable, const char* path) noexcept;
// Appends the escaped pair to the query.
int32_t WsHttpAddUrlParameter(RequestHandle handle, const char* name, const char* value) noexcept;
// Replaces the base URL.
int32_t WsHttpSetUrl(RequestHandle handle, const char* url) noexcept;
// *valid: whether url cracks (http or https).
int32_t WsHttpIsValidUrl(RequestHandle handle, const char* url, bool* valid) noexcept;
