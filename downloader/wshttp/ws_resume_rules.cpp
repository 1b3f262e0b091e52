// Placement of a ranged answer's body and the choice of validator.
#include "wshttp/ws_resume_rules.h"

#include "platform/http_headers.h"

namespace {

constexpr size_t kMaxValidator = 512;

// A validator goes back to the server in a header line of its own: it must
// be short and hold no control character.
bool Sendable(const WsString* text) {
  if (!text || text->empty() || text->size() > kMaxValidator) return false;
  for (unsigned char c : *text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

WsRangeAnswer JudgeRangedAnswer(uint32_t status, const WsString* contentRange, bool lengthPresent,
                                uint64_t length, uint64_t held) {
  WsRangeAnswer answer;
  dl::platform::ContentRange range;
  const bool parsed = contentRange && dl::platform::parse_content_range(*contentRange, &range);
  if (status == 200) {
    answer.verdict = WsRangeVerdict::kWhole;
    answer.total = lengthPresent ? length : 0;
  } else if (status == 206) {
    if (parsed && range.has_range && range.first == held) {
      answer.verdict = WsRangeVerdict::kResume;
      if (range.has_complete)
        answer.total = range.complete;
      else
        answer.total = held + (lengthPresent ? length : range.last - range.first + 1);
    }
  } else if (status == 416) {
    if (parsed && !range.has_range && range.has_complete && range.complete == held) {
      answer.verdict = WsRangeVerdict::kComplete;
      answer.total = held;
    }
  }
  return answer;
}

WsString SelectValidator(const WsString* etag, const WsString* lastModified) {
  // A weak tag may not serve If-Range: the server would compare it strongly.
  if (Sendable(etag) && etag->compare(0, 2, "W/") != 0) return *etag;
  if (Sendable(lastModified)) return *lastModified;
  return WsString();
}

bool IsSendableValidator(const WsString& text) { return Sendable(&text); }
