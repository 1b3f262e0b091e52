// How the answer to a ranged request places its body in the target file.
// Only a 206 whose Content-Range starts at the bytes held continues the
// file; a 416 whose complete length equals the bytes held means the file is
// already whole; any other answer's body starts at byte 0, so the file
// starts over. Also: which validator of an answer a later ranged request
// sends in If-Range.
#pragma once

#include <cstdint>

#include "wshttp/ws_string.h"

enum class WsRangeVerdict {
  kResume,     // the body continues the held bytes; total is the whole length (0: unknown)
  kComplete,   // the held bytes are the whole file; no body to read
  kWhole,      // the body is the whole file from byte 0: start the file over
  kRetryWhole, // the answer cannot be placed: start over and ask again without a range
};

struct WsRangeAnswer {
  WsRangeVerdict verdict = WsRangeVerdict::kRetryWhole;
  uint64_t total = 0;
};

// status: the answer's code; contentRange: its Content-Range value (null
// when absent); length: its Content-Length (present or not); held: the
// offset the request asked from.
WsRangeAnswer JudgeRangedAnswer(uint32_t status, const WsString* contentRange, bool lengthPresent,
                                uint64_t length, uint64_t held);

// The validator to keep for If-Range: a strong ETag, else Last-Modified,
// else empty. Texts longer than 512 bytes or holding a control character
// are not kept.
WsString SelectValidator(const WsString* etag, const WsString* lastModified);

// True for a text that may go back as a validator: 1 to 512 bytes, no
// control character.
bool IsSendableValidator(const WsString& text);
