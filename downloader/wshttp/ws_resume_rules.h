// How the answer to a ranged request places its body in the target file.
// Only a 206 whose Content-Range starts at the bytes held, and that is not
// of another version than theirs, continues the file; a 416 whose complete length equals the bytes held means the file is
// already whole (when the same version announced that length before); any
// other answer's body starts at byte 0, so the file starts over. A 206
// whose Content-Length is not its range's length is malformed. Also: which validator of an answer a later ranged request
// sends in If-Range.
#pragma once

#include <cstdint>

#include "wshttp/ws_string.h"

enum class WsRangeVerdict {
  kResume,     // the body continues the held bytes; total is the whole length (0: unknown)
  kComplete,   // the held bytes are the whole file; no body to read
  kWhole,      // the body is the whole file from byte 0: start the file over
  kRetryWhole, // the answer cannot be placed: start over and ask again without a range
  kMalformed,  // the answer contradicts itself: a failed transfer, the held bytes kept
};

struct WsRangeAnswer {
  WsRangeVerdict verdict = WsRangeVerdict::kRetryWhole;
  uint64_t total = 0;
  uint64_t end = 0;  // kResume: the offset just past the range; the body may not go beyond it
};

// status: the answer's code; contentRange: its Content-Range value (null
// when absent); length: its Content-Length (present or not); held: the
// offset the request asked from; announced: the whole length that an
// earlier answer of the held bytes' version gave (0: unknown);
// sameVersion: the answer's validator, if it has one, is the held bytes'.
struct WsRangedAnswerFacts {
  uint32_t status = 0;
  const WsString* contentRange = nullptr;
  bool lengthPresent = false;
  uint64_t length = 0;
  uint64_t held = 0;
  uint64_t announced = 0;
  bool sameVersion = true;
};
WsRangeAnswer JudgeRangedAnswer(const WsRangedAnswerFacts& facts);

// The validator to keep for If-Range: a strong ETag, else Last-Modified,
// else empty. Texts longer than 512 bytes or holding a control character
// are not kept.
WsString SelectValidator(const WsString* etag, const WsString* lastModified);

// True when both ETags are known (either may be weak) and name different
// versions by the weak comparison (a "W/" prefix ignored): a weak tag can
// never vouch that two bodies are the same bytes, but a change of tag says
// for sure that they are not.
bool EtagsDiffer(const WsString& a, const WsString& b);

// True for a text that may go back as a validator: 1 to 512 bytes, no
// control character.
bool IsSendableValidator(const WsString& text);
